/*
 * Runs a private Dovecot for a test and gives the test direct access to its mail store.
 * Construction makes the temporary folder's Maildir. start() writes the given messages into INBOX
 * and creates the junk folder. tryStart() then picks four distinct free ports, launches the
 * dovecot-run script through /bin/sh with every setting as arguments, and polls until all four
 * ports accept. The setters only take effect if called before start(), because their values are
 * passed only on that command line. stop() ends the whole process group; the destructor and every
 * new attempt call it.
 */
#include "DovecotServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Binds port 0 so the system picks a free port, then releases it when the probe goes out of scope,
// so nothing holds the port until Dovecot binds it.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// True when a TCP connection succeeds within 200 ms; taken as the sign that Dovecot listens on
// that port.
bool accepts(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
}

} // namespace

// m_maildir is built from m_dir's path, which works because m_dir is declared before m_maildir in
// the class.
DovecotServer::DovecotServer(QString user, QString password)
    : m_user(std::move(user)), m_password(std::move(password)),
      m_maildir(m_dir.filePath(QStringLiteral("Maildir")))
{
    // Makes INBOX, which lives at the Maildir's root; hasFolder() looks for its cur folder.
    QDir(m_dir.path()).mkpath(QStringLiteral("Maildir/new"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Maildir/cur"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Maildir/tmp"));
}

DovecotServer::~DovecotServer()
{
    stop();
}

// Stops at the first certificate it cannot read, before writing anything, and sets the variable
// only after the whole file was written; an empty list writes an empty file and still sets it.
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

// Turns every line end into LF first so a CRLF already present is not doubled: "a\r\nb\n" becomes
// "a\nb\n", then "a\r\nb\r\n".
QByteArray DovecotServer::onWire(const QByteArray &message)
{
    QByteArray lf = message;
    lf.replace("\r\n", "\n");
    return lf.replace("\n", "\r\n");
}

void DovecotServer::addMessage(const QByteArray &message)
{
    m_maildir.addMessage(QStringLiteral("INBOX"), message);
}

bool DovecotServer::removeMessage(int index)
{
    return m_maildir.removeMessage(QStringLiteral("INBOX"), index);
}

QList<QByteArray> DovecotServer::messages() const
{
    return messages(QStringLiteral("INBOX"));
}

QList<QByteArray> DovecotServer::messages(const QString &folder) const
{
    QList<QByteArray> out;
    for (const Maildir::Message &m : m_maildir.messages(folder))
        out << m.content;
    return out;
}

QStringList DovecotServer::defaultImapCapabilities()
{
    // Dovecot 2.3's list after login, in its order.
    return QStringLiteral(
               "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT SORT=DISPLAY "
               "THREAD=REFERENCES THREAD=REFS THREAD=ORDEREDSUBJECT MULTIAPPEND URL-PARTIAL "
               "CATENATE UNSELECT CHILDREN NAMESPACE UIDPLUS LIST-EXTENDED I18NLEVEL=1 CONDSTORE "
               "QRESYNC ESEARCH ESORT SEARCHRES WITHIN CONTEXT=SEARCH LIST-STATUS BINARY MOVE "
               "SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW STATUS=SIZE SAVEDATE LITERAL+ NOTIFY SPECIAL-USE")
        .split(QLatin1Char(' '));
}

// Names are matched ignoring case, so "move" hides MOVE; when none of them is in the list,
// m_imapCapability is cleared and Dovecot announces its own lists.
void DovecotServer::hideImapCapabilities(const QStringList &names)
{
    QStringList kept = defaultImapCapabilities();
    // Nothing hidden leaves Dovecot its own lists, which differ before login.
    if (kept.removeIf([&](const QString &c) { return names.contains(c, Qt::CaseInsensitive); }) == 0)
        m_imapCapability.clear();
    else
        m_imapCapability = kept.join(QLatin1Char(' '));
}

// Stopped: deletes the uidlist and index files so Dovecot numbers the folder afresh. Running:
// reads the current value through doveadm and sets it one higher, naming the folder with the
// namespace prefix doveadm sees.
bool DovecotServer::renewUidValidity(const QString &folder)
{
    if (!m_maildir.hasFolder(folder))
        return false;
    if (!isRunning())
        return m_maildir.forgetUids(folder, m_dir.filePath(QStringLiteral("index")));
    const QString config = m_dir.filePath(QStringLiteral("dovecot.conf"));
    const QString name = m_namespacePrefix + folder;
    // Runs doveadm with this server's own config, waits up to 10 s, and keeps stderr in m_error
    // unless it exited normally with 0.
    auto doveadm = [&](const QStringList &arguments, QByteArray *out) {
        QProcess p;
        p.start(QStringLiteral("doveadm"), QStringList{QStringLiteral("-c"), config} + arguments);
        const bool ok =
            p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out)
            *out = p.readAllStandardOutput();
        if (!ok)
            m_error = QString::fromLocal8Bit(p.readAllStandardError());
        return ok;
    };
    QByteArray status;
    if (!doveadm({QStringLiteral("-f"), QStringLiteral("flow"), QStringLiteral("mailbox"),
                  QStringLiteral("status"), QStringLiteral("-u"), m_user, QStringLiteral("uidvalidity"),
                  name},
                 &status))
        return false;
    // The flow output is name=value, so "uidvalidity=1234" gives 1234 and the update sets 1235;
    // output without '=' reads as 0 and the update sets 1.
    const quint32 old = status.trimmed().split('=').value(1).toUInt();
    return doveadm({QStringLiteral("mailbox"), QStringLiteral("update"), QStringLiteral("-u"), m_user,
                    QStringLiteral("--uid-validity"), QString::number(old + 1), name},
                   nullptr);
}

QString DovecotServer::logText() const
{
    QFile log(m_dir.filePath(QStringLiteral("dovecot.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Rereads the whole log on each call and sums every top=N/ count: "top=2/512" in one logout line
// and "top=1/80" in another give 3.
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
    // False before the first start and after stop(), when no QProcess exists.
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
    if (!m_junkFolder.isEmpty())
        m_maildir.createFolder(m_junkFolder);
    // A port taken between the probe and Dovecot's bind is tried again.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (tryStart())
            return true;
    return false;
}

bool DovecotServer::tryStart()
{
    stop();
    QList<quint16> ports;
    // freePort() releases each port at once, so the system can hand the same one back; the loop
    // keeps asking until it has four different ports.
    while (ports.size() < 4) {
        const quint16 port = freePort();
        if (!ports.contains(port))
            ports << port;
    }
    m_port = ports.at(0);
    m_sslPort = ports.at(1);
    m_imapPort = ports.at(2);
    m_imapsPort = ports.at(3);
    m_process = std::make_unique<QProcess>();
    // Merged channels let the failure message get the script's stdout and stderr with one
    // readAll().
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Dovecot goes when the test process goes, even when it crashes, and its
    // process group lets stop() end every one of its processes at once.
    m_process->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    // clang-format off
    QStringList arguments{QStringLiteral(VEXILO_SERVERS "/dovecot-run"),
                                QStringLiteral("--dir"), m_dir.path(),
                                QStringLiteral("--user"), m_user,
                                QStringLiteral("--password"), m_password,
                                QStringLiteral("--port"), QString::number(m_port),
                                QStringLiteral("--ssl-port"), QString::number(m_sslPort),
                                QStringLiteral("--uidl-format"), m_uidlFormat,
                                QStringLiteral("--imap-port"), QString::number(m_imapPort),
                                QStringLiteral("--imaps-port"), QString::number(m_imapsPort),
                                QStringLiteral("--imap-capability"), m_imapCapability,
                                QStringLiteral("--junk"), m_junkFolder,
                                QStringLiteral("--namespace-prefix"), m_namespacePrefix};
    // clang-format on
    if (!m_oauthIntrospection.isEmpty())
        arguments << QStringLiteral("--oauth-introspection") << m_oauthIntrospection;
    // The script path is the first argument, so /bin/sh runs it with the rest as its arguments.
    m_process->start(QStringLiteral("/bin/sh"), arguments);
    if (!m_process->waitForStarted(5000)) {
        m_error = m_process->errorString();
        return false;
    }
    const QDeadlineTimer deadline(5000);
    // Polls all four ports; waitForFinished(20) is the pause between tries and returns early when
    // the process exits, which the next pass notices and gives up.
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            break;
        if (accepts(m_port) && accepts(m_sslPort) && accepts(m_imapPort) && accepts(m_imapsPort))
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
        // A negative pid signals the whole group made in tryStart(); without an exit after 100 ms,
        // SIGKILL follows and up to 3 s more to reap it.
        if (!m_process->waitForFinished(100)) {
            ::kill(-group, SIGKILL);
            m_process->waitForFinished(3000);
        }
    }
    // Destroying the QProcess leaves m_process empty, which isRunning() and the next stop() check.
    m_process.reset();
}
