#include "DovecotServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool accepts(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
}

QString maildirName(const QString &fileName)
{
    return fileName.section(QLatin1Char(':'), 0, 0);
}

} // namespace

DovecotServer::DovecotServer(QString user, QString password)
    : m_user(std::move(user)), m_password(std::move(password))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Maildir/new"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Maildir/cur"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Maildir/tmp"));
}

DovecotServer::~DovecotServer()
{
    stop();
}

bool DovecotServer::trustAll(const QList<const DovecotServer *> &servers, const QString &file)
{
    QByteArray certificates;
    for (const DovecotServer *server : servers) {
        QFile cert(server->certificateFile());
        if (!cert.open(QIODevice::ReadOnly))
            return false;
        certificates += cert.readAll();
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(certificates) != certificates.size())
        return false;
    qputenv("VEXILO_CA_FILE", QFile::encodeName(file));
    return true;
}

QByteArray DovecotServer::onWire(const QByteArray &message)
{
    QByteArray lf = message;
    lf.replace("\r\n", "\n");
    return lf.replace("\n", "\r\n");
}

void DovecotServer::addMessage(const QByteArray &message)
{
    QByteArray lf = message;
    lf.replace("\r\n", "\n");
    // Dovecot numbers new mail in the order of these names.
    const QString name = QStringLiteral("%1.M%2P1.vexilo").arg(1700000000 + m_counter).arg(m_counter);
    ++m_counter;
    QFile tmp(m_dir.filePath(QStringLiteral("Maildir/tmp/") + name));
    if (tmp.open(QIODevice::WriteOnly)) {
        tmp.write(lf);
        tmp.close();
        tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::rename(tmp.fileName(), m_dir.filePath(QStringLiteral("Maildir/new/") + name));
    }
}

QStringList DovecotServer::messageFiles() const
{
    QStringList files;
    for (const char *sub : {"Maildir/new", "Maildir/cur"}) {
        const QDir d(m_dir.filePath(QString::fromLatin1(sub)));
        for (const QString &f : d.entryList(QDir::Files))
            files << d.filePath(f);
    }
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return maildirName(QFileInfo(a).fileName()) < maildirName(QFileInfo(b).fileName());
    });
    return files;
}

bool DovecotServer::removeMessage(int index)
{
    const QStringList files = messageFiles();
    return index >= 0 && index < files.size() && QFile::remove(files.at(index));
}

QList<QByteArray> DovecotServer::messages() const
{
    QList<QByteArray> out;
    for (const QString &f : messageFiles()) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            out << file.readAll();
    }
    return out;
}

QString DovecotServer::logText() const
{
    QFile log(m_dir.filePath(QStringLiteral("dovecot.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

int DovecotServer::topsServed() const
{
    int total = 0;
    static const QRegularExpression re(QStringLiteral("top=(\\d+)/"));
    auto it = re.globalMatch(logText());
    while (it.hasNext())
        total += it.next().captured(1).toInt();
    return total;
}

bool DovecotServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool DovecotServer::start(const QList<QByteArray> &messages)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    for (const QByteArray &m : messages)
        addMessage(m);
    // A port taken between the probe and Dovecot's bind is tried again.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (tryStart())
            return true;
    return false;
}

bool DovecotServer::tryStart()
{
    stop();
    m_port = freePort();
    m_sslPort = freePort();
    while (m_sslPort == m_port)
        m_sslPort = freePort();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Dovecot goes when the test process goes, even when it crashes, and its
    // process group lets stop() end every one of its processes at once.
    m_process->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    m_process->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral(VEXILO_SERVERS "/dovecot-run"), QStringLiteral("--dir"), m_dir.path(),
                      QStringLiteral("--user"), m_user, QStringLiteral("--password"), m_password,
                      QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--ssl-port"),
                      QString::number(m_sslPort), QStringLiteral("--uidl-format"), m_uidlFormat});
    if (!m_process->waitForStarted(5000)) {
        m_error = m_process->errorString();
        return false;
    }
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            break;
        if (accepts(m_port) && accepts(m_sslPort))
            return true;
        m_process->waitForFinished(20);
    }
    m_error =
        QStringLiteral("Dovecot did not start: ") + QString::fromLocal8Bit(m_process->readAll()) + logText();
    stop();
    return false;
}

void DovecotServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Dovecot's own shutdown takes over a second; the mail is on disk
        // after each QUIT, so the test does not wait for it.
        const pid_t group = pid_t(m_process->processId());
        ::kill(-group, SIGTERM);
        if (!m_process->waitForFinished(100)) {
            ::kill(-group, SIGKILL);
            m_process->waitForFinished(3000);
        }
    }
    m_process.reset();
}
