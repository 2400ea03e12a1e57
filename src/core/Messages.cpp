/*
 * Catches every exception from a guarded handler and reports it through Messages. The stderr
 * implementation writes each box as a line and gives questions a fixed answer.
 */
#include "Messages.h"

#include <QTextStream>

#include <exception>

void runGuarded(Messages &messages, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        messages.unexpectedError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        messages.unexpectedError(QStringLiteral("An unexpected error occurred."));
    }
}

static void toStderr(const QString &text)
{
    QTextStream err(stderr);
    err << text << '\n';
}

void StderrMessages::error(const QString &text) { toStderr(text); }
void StderrMessages::warning(const QString &text) { toStderr(text); }
void StderrMessages::information(const QString &text) { toStderr(text); }

bool StderrMessages::confirm(const QString &text)
{
    toStderr(text);
    return m_answerYes;
}

void StderrMessages::unexpectedError(const QString &text) { toStderr(text); }

// Without a window no file can be chosen, so the empty result reads as cancelled.
QString StderrMessages::chooseFile(const FileChoice &) { return {}; }
