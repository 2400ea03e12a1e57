/*
 * Turns key releases in one window into bound commands by filtering every application event. A
 * release with no modifier and no mouse button held runs the key's command. Commands bound with
 * bind are skipped while the held-back check returns true; those from bindAlways are not.
 */
#include "MainKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

MainKeys::MainKeys(QWidget *window, QWidget *list) : QObject(window), m_window(window), m_list(list)
{
    // Watching the application sees the key whichever child has the focus.
    qApp->installEventFilter(this);
}

MainKeys::~MainKeys()
{
    qApp->removeEventFilter(this);
}

void MainKeys::bindAlways(int key, std::function<void()> command)
{
    m_commands[key] = {true, std::move(command)};
}

void MainKeys::bind(int key, std::function<void()> command)
{
    m_commands[key] = {false, std::move(command)};
}

bool MainKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Acting on release means a held key runs its command once; auto-repeat releases are skipped
    // below.
    if (event->type() != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat())
        return false;
    if (widget == m_list || m_list->isAncestorOf(widget))
        Q_EMIT listKeyReleased();
    return keyUp(key->key(), key->modifiers());
}

bool MainKeys::keyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    const auto it = m_commands.find(key);
    if (it == m_commands.end())
        return false;
    const auto &[always, command] = it->second;
    if (!always && m_heldBack && m_heldBack())
        return false;
    command();
    // True consumes the release so no widget sees it.
    return true;
}
