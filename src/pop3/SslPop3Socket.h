#pragma once

#include "Pop3Socket.h"

#include <QSslError>

class QSslSocket;

// The real connection: a QSslSocket whose certificates are checked against
// the system's store, plus the CA file named by VEXILO_CA_FILE when set.
class SslPop3Socket : public Pop3Socket
{
    Q_OBJECT
public:
    explicit SslPop3Socket(QObject *parent = nullptr);

    void connectToHost(const QString &host, quint16 port, bool tls) override;
    void startTls(const QString &host) override;
    bool isEncrypted() const override;
    qint64 bytesAvailable() const override;
    QByteArray readLine(qint64 maxSize) override;
    void write(const QByteArray &data) override;
    void abort() override;

private:
    void configureTls(const QString &host);
    void onSslErrors(const QList<QSslError> &errors);

    QSslSocket *m_socket;
    QString m_host;
    bool m_failed = false;
};
