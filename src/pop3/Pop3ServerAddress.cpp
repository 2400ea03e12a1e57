/*
 * Splits the server text the user wrote into a host and a port, using the default port when none
 * is written. The result is valid only with a non-empty host and a nonzero port.
 */
#include "Pop3ServerAddress.h"

Pop3ServerAddress Pop3ServerAddress::parse(const QString &server, quint16 defaultPort)
{
    Pop3ServerAddress a;
    const QString s = server.trimmed();
    QString portText;
    if (s.startsWith(QLatin1Char('['))) {
        const auto close = s.indexOf(QLatin1Char(']'));
        // With an unclosed bracket the address comes back with valid and badPort both false.
        if (close < 0)
            return a;
        a.host = s.mid(1, close - 1);
        const QString rest = s.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return a;
            portText = rest.mid(1);
        }
    } else if (s.count(QLatin1Char(':')) == 1) {
        const auto colon = s.indexOf(QLatin1Char(':'));
        a.host = s.left(colon);
        portText = s.mid(colon + 1);
    } else {
        a.host = s; // a bare IPv6 address takes the default port
    }
    a.port = defaultPort;
    // A port that was written but lies outside 1 to 65535, such as "host:70000", returns at once
    // with badPort set and valid false; "[::1]" has no port text and takes the default.
    if (!portText.isNull()) {
        bool ok = false;
        const uint p = portText.toUInt(&ok);
        if (!ok || p == 0 || p > 65535) {
            a.badPort = true;
            return a;
        }
        a.port = quint16(p);
    }
    a.valid = !a.host.isEmpty() && a.port != 0;
    return a;
}
