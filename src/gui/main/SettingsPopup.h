#pragma once

#include <QFrame>

#include <functional>

// The bar of settings commands that drops down under the main window's
// options button: one picture button per command, each closing the bar
// before its command runs.
class SettingsPopup : public QFrame
{
    Q_OBJECT
public:
    explicit SettingsPopup(QWidget *parent);

    void addCommand(const char *name, const QString &caption, const QString &picture,
                    std::function<void()> command);
    // Opens the bar with its top left corner at the anchor's bottom left.
    void showBelow(const QWidget *anchor);
};
