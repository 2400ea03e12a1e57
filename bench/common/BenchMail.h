#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <vector>

// What the mail benchmarks share: ordinary messages of about 3 KB (a header
// of a dozen lines and forty lines of text), a wait on the event loop and
// the median of a few rounds.
namespace BenchMail {

inline QByteArray ordinaryMessage(int n, int bodyLines = 40)
{
    QByteArray body;
    for (int k = 0; k < bodyLines; ++k)
        body += "Ordinary body text of a message, about seventy characters on a line.\n";
    const QByteArray id = QByteArray::number(n);
    return "Return-Path: <sender" + id +
           "@example.com>\n"
           "Received: from mx.example.com (mx.example.com [192.0.2.1])\n\tby mail.example.net with ESMTPS "
           "id " +
           id +
           "\n\tfor <bob@example.net>; Mon, 1 Jun 2026 10:00:00 +0000\n"
           "From: Sender " +
           id + " <sender" + id + "@example.com>\nTo: Bob <bob@example.net>\nSubject: Ordinary message " +
           id + "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + id +
           "@example.com>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\n" + body;
}

inline QList<QByteArray> ordinaryMail(int count, int bodyLines = 40)
{
    QList<QByteArray> out;
    out.reserve(count);
    for (int n = 1; n <= count; ++n)
        out << ordinaryMessage(n, bodyLines);
    return out;
}

inline void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace BenchMail
