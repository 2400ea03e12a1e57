/*
 * Builds numbered test mail, both as raw bytes and as parsed HeaderBlock values, for the learning
 * tests. spamBytes and hamBytes fill a fixed header template with the number. spam and ham parse
 * one such message, and spams and hams collect consecutive numbers. trainMinimum feeds a Learner
 * with numbers 0 to Learner::minimumTrained - 1 of each kind. The number goes into the Received
 * id, the Subject and the Message-ID, so the same number always gives the same message key and
 * different numbers give different keys.
 */
#pragma once

#include "learn/Learner.h"
#include "mail/HeaderBlock.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Small made-up mail of two kinds: spam from changing hosts of a bulk sender
// with offers in the subject, and wanted mail from a mailing list and a
// colleague. Numbered, so every message is a message of its own.
namespace LearnFixtures {

inline QByteArray spamBytes(int n)
{
    // %2 is n % 250 + 1, so the last address part stays in 1..250 and repeats every 250 messages.
    // For example, n = 7 gives host mx7 and 8, and n = 250 gives 1. The Date has no weekday, which
    // the engine test expects as a date:no-weekday token.
    return QStringLiteral(
               "Received: from mx%1.bulk-offers.example (mx%1.bulk-offers.example [203.0.113.%2])\r\n"
               "\tby mail.home.example with SMTP id A%1\r\n"
               "From: \"BEST DEALS\" <deals%1@bulk-offers.example>\r\n"
               "To: undisclosed-recipients:;\r\n"
               "Subject: FREE offer %1 - cheap pills now!!!\r\n"
               "Message-ID: <%1.offer@bulk-offers.example>\r\n"
               "X-Mailer: MassMailer 3.1\r\n"
               "Content-Type: text/html; charset=iso-8859-1\r\n"
               "Date: 13 Dec 2026 03:00:00 +0900\r\n"
               "\r\nbody\r\n")
        .arg(n)
        .arg(n % 250 + 1)
        .toUtf8();
}

inline QByteArray hamBytes(int n)
{
    // Even numbers come from the mailing-list sender with a meeting-notes subject, and odd numbers
    // from the colleague with a budget subject. The scoring test relies on this split when it
    // trains odd numbers as spam.
    const bool list = n % 2 == 0;
    // The first arg fills every %1 with n, and the second fills %2 and %3 together from the same
    // even/odd choice.
    return QStringLiteral("Received: from lists.project.example (lists.project.example [198.51.100.7])\r\n"
                          "\tby mail.home.example with ESMTPS id B%1\r\n"
                          "From: %2\r\n"
                          "To: Me <me@home.example>\r\n"
                          "Subject: %3 %1\r\n"
                          "Message-ID: <%1.notes@project.example>\r\n"
                          "In-Reply-To: <%1.earlier@project.example>\r\n"
                          "User-Agent: Thunderbird 115\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n"
                          "Date: Sun, 13 Dec 2026 09:00:00 +0100\r\n"
                          "\r\nbody\r\n")
        .arg(n)
        .arg(list ? QStringLiteral("Ann Example <ann@project.example>")
                  : QStringLiteral("Bob Colleague <bob@work.example>"),
             list ? QStringLiteral("Re: [project] meeting notes") : QStringLiteral("Re: budget review"))
        .toUtf8();
}

inline HeaderBlock spam(int n)
{
    return HeaderBlock::fromMessage(spamBytes(n));
}

inline HeaderBlock ham(int n)
{
    return HeaderBlock::fromMessage(hamBytes(n));
}

// Covers the numbers from to from + count - 1; a count of zero or less gives an empty list, and
// hams works the same way.
inline QList<HeaderBlock> spams(int from, int count)
{
    QList<HeaderBlock> out;
    for (int i = from; i < from + count; ++i)
        out << spam(i);
    return out;
}

inline QList<HeaderBlock> hams(int from, int count)
{
    QList<HeaderBlock> out;
    for (int i = from; i < from + count; ++i)
        out << ham(i);
    return out;
}

// The training minimum of both kinds; true when it went in.
inline bool trainMinimum(Learner &learner)
{
    // train returns an empty string when it succeeds. The && skips the ham half when the spam half
    // reports an error, so a false result may mean that no wanted mail was trained.
    return learner.train(spams(0, Learner::minimumTrained), true).isEmpty() &&
           learner.train(hams(0, Learner::minimumTrained), false).isEmpty();
}

} // namespace LearnFixtures
