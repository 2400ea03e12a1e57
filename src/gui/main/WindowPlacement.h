#pragma once

#include "settings/SettingsStore.h"

#include <QList>

class QWidget;

// Where a window was and how big, kept in the settings store between runs.
namespace WindowPlacement {

// The window's normal geometry (also when it is maximised or minimised).
QList<SettingsStore::Entry> entries(const QWidget &window);
// Puts the window where it was, or at the default place when no screen
// would show enough of it; a window larger than its screen is made to fit.
void restore(QWidget &window, const SettingsStore &store);

} // namespace WindowPlacement
