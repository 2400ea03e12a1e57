#pragma once

#include <QObject>

#include <functional>
#include <map>

class QWidget;

// The main window's one-letter commands. They act on the key's release,
// without modifiers and with no mouse button held, anywhere in the window,
// so a key held down runs its command once.
class MainKeys : public QObject
{
    Q_OBJECT
public:
    // `list` is the message list: a key released there also silences the alarm.
    MainKeys(QWidget *window, QWidget *list);
    ~MainKeys() override;

    // A command that runs even while the others are held back.
    void bindAlways(int key, std::function<void()> command);
    void bind(int key, std::function<void()> command);
    // While this answers true only the commands bound "always" run.
    void setHeldBack(std::function<bool()> heldBack) { m_heldBack = std::move(heldBack); }

Q_SIGNALS:
    void listKeyReleased();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyUp(int key, Qt::KeyboardModifiers modifiers);

    QWidget *m_window;
    QWidget *m_list;
    std::map<int, std::pair<bool, std::function<void()>>> m_commands;
    std::function<bool()> m_heldBack;
};
