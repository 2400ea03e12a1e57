#pragma once

#include <QStringList>

// The text window the message views fill: the headers of selected messages,
// the body of one message, or the reasons for a mark. It is shown modally.
class MessageViewUi
{
public:
    enum class Mode { Body, Headers, Reasons };

    virtual ~MessageViewUi() = default;
    virtual void showMessageView(Mode mode, const QStringList &lines) = 0;
};
