#pragma once

#include <QString>

// The titles of the progress window of the controller's two jobs.
namespace ProgressTitles {

inline QString retrieving()
{
    return QStringLiteral("Retrieving messages ... standby");
}

inline QString deleting()
{
    return QStringLiteral("Deleting messages ... standby");
}

} // namespace ProgressTitles
