#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The byte stream the POP3 client talks over. The real one is a TLS-capable
// TCP socket; tests put a scripted server behind this interface so that they
// read like a protocol transcript.
class Pop3Socket : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Pop3Socket() override = default;

    // Starts connecting; with tls the stream is encrypted from the first
    // byte. ready() follows once bytes can be written.
    virtual void connectToHost(const QString &host, quint16 port, bool tls) = 0;
    // Upgrades an open plain stream to TLS; ready() follows when done.
    virtual void startTls(const QString &host) = 0;
    virtual bool isEncrypted() const = 0;

    virtual qint64 bytesAvailable() const = 0;
    // Up to and including the next line feed, as QIODevice::readLine: at
    // most maxSize - 1 bytes (nothing when maxSize is below 2), part of a
    // line when the rest has not arrived yet or the line is longer.
    virtual QByteArray readLine(qint64 maxSize) = 0;
    virtual void write(const QByteArray &data) = 0;
    // Drops the connection at once, without waiting for unsent data.
    virtual void abort() = 0;

Q_SIGNALS:
    void ready();
    void readyRead();
    // A network, name or TLS failure, as a message for the user. TLS and
    // certificate failures begin with "TLS: ".
    void failed(const QString &message);
    // The server closed the connection.
    void disconnected();
};
