#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

// A loopback TCP proxy that holds every chunk for a fixed delay in each
// direction, as a distant server would.
class DelayProxy : public QObject
{
    Q_OBJECT
public:
    DelayProxy(quint16 targetPort, int delayMs, QObject *parent = nullptr);
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

private:
    void onNewConnection();

    QTcpServer m_server;
    quint16 m_target;
    int m_delay;
};
