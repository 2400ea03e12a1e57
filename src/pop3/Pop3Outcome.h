#pragma once

#include <QMetaType>
#include <QString>

// How an operation of the POP3 client ended.
struct Pop3Outcome
{
    enum Kind {
        Success,
        SocketError,   // network, name, TLS, protocol, missing settings, "IDs are different"
        TimeOut,       // "Operation timed out"
        Canceled,      // "Operation has been canceled"
        NegativeReply, // the server's -ERR text
    };

    Kind kind = Success;
    QString text;

    bool ok() const { return kind == Success; }
    static Pop3Outcome success() { return {}; }
    static Pop3Outcome failure(Kind kind, const QString &text) { return {kind, text}; }
    bool operator==(const Pop3Outcome &) const = default;
};

Q_DECLARE_METATYPE(Pop3Outcome)
