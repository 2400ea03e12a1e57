#pragma once

#include <QProcess>
#include <QString>

// A plain HTTP server of the test's own on a free 127.0.0.1 port: Python's
// http.server serving the files of one folder, with 404 for every path that
// has no file. Stopped when destroyed.
class HttpServer
{
public:
    explicit HttpServer(QString root);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Starts the server and waits until it listens; false with errorString()
    // when it does not come up.
    bool start();
    void stop();

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:port", the base address of the served folder.
    QString url() const;
    QString errorString() const { return m_error; }

private:
    QString m_root;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
