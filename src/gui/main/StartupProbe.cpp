/*
 * Times program start-up through an application-wide event filter. It reports the splash screen's
 * first paint. On the main window's first paint it posts the release of an unbound key, and when
 * that key reaches the main window, the event loop is known to be serving input. The probe then
 * ends the program, or in check mode sends a C release and waits for the check to finish before
 * reporting the list size and memory use. m_done stops all further reporting.
 */
#include "StartupProbe.h"

#include "MailboxSession.h"
#include "TfrmMain.h"
#include "TfrmSplash.h"
#include "VexiloProgram.h"
#include "mail/MessageList.h"
#include "mailbox/MailboxController.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>

namespace {

// A key no command is bound to: it proves the event loop runs, nothing more.
constexpr int ProbeKey = Qt::Key_F35;

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const QByteArray &field)
{
    // Returns -1 when the file cannot be read or the field is missing; a line "VmRSS:   51234 kB"
    // gives 51234.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void postKeyRelease(QWidget *window, int key, const QString &text = {})
{
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

} // namespace

std::unique_ptr<StartupProbe> StartupProbe::fromEnvironment(VexiloProgram &program)
{
    const QByteArray mode = qgetenv("VEXILO_STARTUP_PROBE");
    if (mode.isEmpty())
        return nullptr;
    // Any non-empty value other than "check" selects the plain mode, which ends after the input
    // line.
    return std::unique_ptr<StartupProbe>(new StartupProbe(program, mode == "check"));
}

StartupProbe::StartupProbe(VexiloProgram &program, bool check) : m_program(program), m_check(check)
{
    // Filtering at the application level sees events for every widget, including the splash, which
    // exists before the main window.
    qApp->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (m_done || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Paint) {
        if (!m_splashSeen && qobject_cast<TfrmSplash *>(widget->window())) {
            m_splashSeen = true;
            say("splash");
        }
        TfrmMain *main = m_program.mainWindow();
        if (!m_keySent && main && widget->window() == main) {
            // Behind the paint in the queue: handled once the window is up
            // and the event loop free.
            m_keySent = true;
            postKeyRelease(main, ProbeKey);
        }
    } else if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == ProbeKey &&
               widget == m_program.mainWindow()) {
        say("input");
        answered();
    }
    return false;
}

void StartupProbe::answered()
{
    if (!m_check) {
        m_done = true;
        // The exit is queued rather than called from inside the filter, so the key event finishes
        // its delivery first.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return;
    }
    TfrmMain *main = m_program.mainWindow();
    connect(&m_program.session()->controller(), &MailboxController::checkFinished, this, [this, main] {
        m_done = true;
        say("listed " + QByteArray::number(main->messageList()->count()) + " rss " +
            QByteArray::number(statusKb("VmRSS")) + " peak " + QByteArray::number(statusKb("VmHWM")));
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    });
    // The text "c" goes with the key, so the window's key handling sees it as a typed letter.
    postKeyRelease(main, Qt::Key_C, QStringLiteral("c"));
}
