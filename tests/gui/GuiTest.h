#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Small helpers of the window tests.
namespace GuiTest {

// Runs step on the next modal dialog once it is shown, so a test can look at
// and close a dialog that a command opens with exec().
inline void onNextModal(std::function<void(QWidget *)> step)
{
    QTimer::singleShot(0, [step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            onNextModal(step);
            return;
        }
        step(modal);
    });
}

// The named child; the test stops at once when it is missing.
template <typename T> T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace GuiTest
