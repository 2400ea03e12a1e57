#pragma once

#include <QString>

// A server as the user writes it: "host", "host:port", "[v6]" or "[v6]:port".
struct Pop3ServerAddress
{
    QString host;
    quint16 port = 0;
    bool valid = false;
    bool badPort = false; // a port was written but is not a number from 1 to 65535

    static Pop3ServerAddress parse(const QString &server, quint16 defaultPort);
};
