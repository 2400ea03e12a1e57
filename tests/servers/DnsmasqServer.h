#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A dnsmasq of the test's own on a free 127.0.0.1 port (UDP and TCP): no
// system configuration, no upstream server, no hosts file. The records come
// from the options given, for example
//   --mx-host=mx.test,mail.mx.test,10     a domain with an MX record
//   --host-record=nomx.test,127.0.0.2      a name without MX records
//   --local=/test/                         unknown names under .test: NXDOMAIN
// Names outside every --local domain are answered REFUSED, since there is no
// upstream server to ask. Stopped when destroyed.
class DnsmasqServer
{
public:
    static constexpr const char *kBinary = "/usr/sbin/dnsmasq";

    explicit DnsmasqServer(QStringList options = {});
    ~DnsmasqServer();
    DnsmasqServer(const DnsmasqServer &) = delete;
    DnsmasqServer &operator=(const DnsmasqServer &) = delete;

    static bool isAvailable();

    // Starts the server and waits until it listens; false with errorString()
    // when it does not come up.
    bool start();
    void stop();

    quint16 port() const { return m_port; }
    // "127.0.0.1:port", the form a resolver takes as its server.
    QString server() const;
    QString errorString() const { return m_error; }

private:
    bool startOnce(quint16 port);

    QStringList m_options;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
