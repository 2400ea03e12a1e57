/*
 * Drives DovecotServer and StripTlsProxy directly, without ImapClient, through a hand-written IMAP
 * session over QSslSocket. Session sends one tagged command at a time and buffers socket input
 * until the line that starts with that tag, so each command returns its untagged lines together
 * with the tagged reply. Tests compare what the wire shows with the server's own reading of the
 * store: folders, flags, isNew, subscriptions and UID validity. StripTlsProxy::stripped is checked
 * line by line as a pure function and then end to end in front of a real server.
 */
#include "DovecotServer.h"
#include "StripTlsProxy.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

// The IMAP side of the private Dovecot the client tests run against: what it
// announces, its Junk folder, and that the store read from disk agrees with
// what a session did.
namespace {

// One message with LF line ends, seeded as many times as a test needs.
const QByteArray mail = "From: a@example.com\nTo: bob@example.com\nSubject: hi\n\nbody\n";

// A plain IMAP session, one command at a time.
class Session
{
public:
    // Plain stays unencrypted, StartTls upgrades after the greeting, and Tls is encrypted from the
    // connect.
    enum Security { Plain, StartTls, Tls };

    // Connects and reads the greeting; with StartTls, upgrades before
    // returning. The certificate trusted is the server's own.
    bool open(const DovecotServer &server, Security security, quint16 port = 0)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // setCaCertificates replaces the trusted list, so only the server's certificate is
        // accepted. A port of 0 means the server's own port for the chosen security.
        config.setCaCertificates(QSslCertificate::fromPath(server.certificateFile()));
        m_socket.setSslConfiguration(config);
        if (security == Tls)
            m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port ? port : server.imapsPort());
        else
            m_socket.connectToHost(QHostAddress::LocalHost, port ? port : server.imapPort());
        // The greeting is the first line that starts with "* ". For StartTls it is read before the
        // upgrade, so it still shows the plain-side capabilities.
        greeting = readUntil("* ");
        if (greeting.isEmpty() || (security == Tls && !m_socket.isEncrypted()))
            return false;
        if (security != StartTls)
            return true;
        // The handshake starts only after the server has answered OK. The function then waits up
        // to 5 seconds for encryption.
        if (!command("STARTTLS").contains(" OK "))
            return false;
        m_socket.startClientEncryption();
        return QTest::qWaitFor([&] { return m_socket.isEncrypted(); }, 5000);
    }
    // Everything up to and with the tagged reply.
    QByteArray command(const QByteArray &text)
    {
        // Tags run t1, t2 and so on across the whole session, so the second command is always t2.
        const QByteArray tag = "t" + QByteArray::number(++m_tag);
        m_socket.write(tag + ' ' + text + "\r\n");
        return readUntil(tag + ' ');
    }
    bool login(const DovecotServer &server)
    {
        // User and password are sent unquoted. The result is true when the reply contains " OK ".
        return command("LOGIN " + server.user().toUtf8() + ' ' + server.password().toUtf8()).contains(" OK ");
    }
    QByteArray greeting;

private:
    // Polls for up to 5 seconds until the buffer starts with start or contains it right after a
    // newline. It then returns everything up to and including the newline ending that line, and
    // keeps the rest for the next call. Example: with "* 1 EXISTS\r\nt3 OK done\r\n" and start "t3
    // ", the whole text is returned. On a timeout, or if the matching line has no newline yet, it
    // returns empty without waiting further.
    QByteArray readUntil(const QByteArray &start)
    {
        const QByteArray later = '\n' + start;
        const bool arrived = QTest::qWaitFor(
            [&] {
                m_buffer += m_socket.readAll();
                return m_buffer.startsWith(start) || m_buffer.contains(later);
            },
            5000);
        const qsizetype at = !arrived || m_buffer.startsWith(start) ? 0 : m_buffer.indexOf(later) + 1;
        const qsizetype end = m_buffer.indexOf('\n', at);
        if (!arrived || end < 0)
            return {};
        const QByteArray out = m_buffer.left(end + 1);
        m_buffer.remove(0, end + 1);
        return out;
    }

    QSslSocket m_socket;
    // Bytes read but not yet returned, carried over between calls.
    QByteArray m_buffer;
    int m_tag = 0;
};

} // namespace

class TestImapDovecotServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginWorksOverStartTlsAndImaps_data()
    {
        // The enum is stored as an int and cast back in the test.
        QTest::addColumn<int>("security");
        QTest::newRow("STARTTLS") << int(Session::StartTls);
        QTest::newRow("IMAPS") << int(Session::Tls);
    }
    void loginWorksOverStartTlsAndImaps()
    {
        QFETCH(int, security);
        DovecotServer server;
        QVERIFY2(server.start({mail}), qPrintable(server.errorString()));
        Session s;
        QVERIFY(s.open(server, Session::Security(security)));
        QVERIFY(s.greeting.startsWith("* OK [CAPABILITY IMAP4rev1 "));
        // STARTTLS is announced only on the plain port, before any upgrade.
        QCOMPARE(s.greeting.contains(" STARTTLS"), security == Session::StartTls);
        QVERIFY(s.login(server));
        QVERIFY(s.command("EXAMINE INBOX").contains("* 1 EXISTS"));
    }

    // Four capabilities are hidden on a server that still offers STARTTLS on the plain port.
    // Neither the greeting nor the CAPABILITY reply after login may name them, while IMAP4rev1 and
    // NAMESPACE stay.
    void hiddenCapabilitiesAreAbsentBeforeAndAfterLogin()
    {
        const QStringList hidden{QStringLiteral("MOVE"), QStringLiteral("UIDPLUS"), QStringLiteral("IDLE"),
                                 QStringLiteral("SPECIAL-USE")};
        DovecotServer server;
        server.hideImapCapabilities(hidden);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Session s;
        QVERIFY(s.open(server, Session::Plain));
        QVERIFY(s.greeting.contains(" STARTTLS"));
        QVERIFY(s.login(server));
        const QByteArray after = s.command("CAPABILITY");
        for (const QByteArray &list : {s.greeting, after}) {
            // Only the first line counts. The ']' becomes a space so the last name of a greeting
            // code splits cleanly: "[CAPABILITY IMAP4rev1 IDLE] Ready." gives "IDLE", not "IDLE]".
            const QList<QByteArray> names = list.left(list.indexOf('\r')).replace(']', ' ').split(' ');
            QVERIFY2(names.contains("IMAP4rev1") && names.contains("NAMESPACE"), list.constData());
            for (const QString &name : hidden)
                QVERIFY2(!names.contains(name.toLatin1()), list.constData());
        }
        // Nothing hidden: the list this server names is what Dovecot says.
        DovecotServer plain;
        QVERIFY2(plain.start(), qPrintable(plain.errorString()));
        Session p;
        QVERIFY(p.open(plain, Session::Plain) && p.login(plain));
        const QByteArray full = p.command("CAPABILITY");
        // With nothing hidden, the CAPABILITY line must equal defaultImapCapabilities joined by
        // spaces.
        QCOMPARE(full.left(full.indexOf('\r')),
                 QByteArray("* CAPABILITY " +
                            DovecotServer::defaultImapCapabilities().join(QLatin1Char(' ')).toLatin1()));
    }

    // Columns: the junk folder name, the namespace prefix, and the fragment LIST must show. The
    // prefixed row shows the name clients see ("INBOX.Junk") while the folder on disk stays
    // "Junk".
    void listMarksTheJunkFolder_data()
    {
        QTest::addColumn<QString>("junk");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QByteArray>("listed"); // empty: no folder marked \Junk
        QTest::newRow("Junk") << QStringLiteral("Junk") << QString() << QByteArray("\\Junk) \".\" Junk");
        QTest::newRow("another name")
            << QStringLiteral("Spam") << QString() << QByteArray("\\Junk) \".\" Spam");
        QTest::newRow("under INBOX.")
            << QStringLiteral("Junk") << QStringLiteral("INBOX.") << QByteArray("\\Junk) \".\" INBOX.Junk");
        QTest::newRow("none") << QString() << QString() << QByteArray();
    }
    void listMarksTheJunkFolder()
    {
        QFETCH(QString, junk);
        QFETCH(QString, prefix);
        QFETCH(QByteArray, listed);
        DovecotServer server;
        server.setJunkFolder(junk);
        server.setNamespacePrefix(prefix);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Session s;
        QVERIFY(s.open(server, Session::Plain) && s.login(server));
        const QByteArray list = s.command("LIST \"\" \"*\"");
        // \Junk appears only when a junk folder is configured.
        QCOMPARE(list.contains("\\Junk"), !listed.isEmpty());
        QVERIFY2(list.contains(listed), list.constData());
        QCOMPARE(server.folders(), (junk.isEmpty() ? QStringList{"INBOX"} : QStringList{"INBOX", junk}));
        // A folder the client makes is on disk under the name without prefix.
        const QByteArray archive = prefix.toUtf8() + "Archive.2024";
        QVERIFY(s.command("CREATE " + archive).contains(" OK "));
        QVERIFY(server.folders().contains(QStringLiteral("Archive.2024")));
        QVERIFY(!server.maildir().isSubscribed(QStringLiteral("Archive.2024")));
        QVERIFY(s.command("SUBSCRIBE " + archive).contains(" OK "));
        QVERIFY(server.maildir().isSubscribed(QStringLiteral("Archive.2024")));
    }

    // Three plain messages and a fourth flagged \Deleted. The session examines, then selects,
    // flags UID 2, moves UID 3 to Junk and logs out. The store is then read back from disk.
    void storeReadsBackFromTheMaildir()
    {
        DovecotServer server;
        QVERIFY2(server.start({mail, mail, mail}), qPrintable(server.errorString()));
        QVERIFY(server.addMessage(QStringLiteral("INBOX"), mail, {QStringLiteral("\\Deleted")}));
        Session s;
        QVERIFY(s.open(server, Session::Tls) && s.login(server));
        // A read-only look takes nothing: the mail stays new, without flags.
        QVERIFY(s.command("EXAMINE INBOX").contains("* 4 EXISTS"));
        // Only the first three, because the fourth carries \Deleted from the start.
        for (const Maildir::Message &m : server.stored(QStringLiteral("INBOX")).first(3))
            QVERIFY(m.isNew && m.flags.isEmpty());
        QVERIFY(s.command("SELECT INBOX").contains(" OK "));
        QVERIFY(s.command("UID STORE 2 +FLAGS.SILENT (\\Seen \\Flagged $Label1)").contains(" OK "));
        QVERIFY(s.command("UID MOVE 3 Junk").contains(" OK "));
        // The store is read only after LOGOUT has been answered.
        QVERIFY(s.command("LOGOUT").contains(" OK "));

        // UID 3 has moved, so the indices hold UIDs 1, 2 and 4: index 1 carries the new flags and
        // is no longer new, and index 2 keeps \Deleted.
        const QList<Maildir::Message> inbox = server.stored(QStringLiteral("INBOX"));
        QCOMPARE(inbox.size(), 3);
        QCOMPARE(inbox.at(0).uid, 1u);
        QCOMPARE(inbox.at(0).flags, QStringList());
        QCOMPARE(inbox.at(1).flags, (QStringList{"\\Seen", "\\Flagged", "$Label1"}));
        QVERIFY(!inbox.at(1).isNew);
        QCOMPARE(inbox.at(2).flags, QStringList{"\\Deleted"});
        QCOMPARE(server.messages(QStringLiteral("Junk")), QList<QByteArray>{mail});
        // The POP3 view of the same store.
        QCOMPARE(server.messages().size(), 3);
    }

    void uidValidityRenewsWhileRunningAndWhileStopped()
    {
        DovecotServer server;
        QVERIFY2(server.start({mail}), qPrintable(server.errorString()));
        Session s;
        QVERIFY(s.open(server, Session::Plain) && s.login(server));
        // The first value is read after a STATUS on Junk and must be nonzero.
        QVERIFY(s.command("STATUS Junk (UIDVALIDITY)").contains(" OK "));
        const quint32 first = server.uidValidity(QStringLiteral("Junk"));
        QVERIFY(first != 0);
        QVERIFY2(server.renewUidValidity(QStringLiteral("Junk")), qPrintable(server.errorString()));
        // A renewal while the server runs must show in the next STATUS reply and differ from the
        // first value.
        const QByteArray status = s.command("STATUS Junk (UIDVALIDITY)");
        const quint32 second = server.uidValidity(QStringLiteral("Junk"));
        QVERIFY(second != first);
        QVERIFY2(status.contains(QByteArray("UIDVALIDITY " + QByteArray::number(second))),
                 status.constData());

        // Renewing while stopped must survive a restart with a value above the second one.
        server.stop();
        QVERIFY(server.renewUidValidity(QStringLiteral("Junk")));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Session again;
        QVERIFY(again.open(server, Session::Plain) && again.login(server));
        QVERIFY(again.command("STATUS Junk (UIDVALIDITY)").contains(" OK "));
        QVERIFY(server.uidValidity(QStringLiteral("Junk")) > second);
    }

    // The input line and what the proxy passes on. STARTTLS is removed, in any letter case, from
    // greeting codes, untagged CAPABILITY lines and tagged codes. Longer names and ordinary text
    // stay. A POP3 STLS line vanishes entirely, while other POP3 lines pass unchanged.
    void proxyStripsTlsFromImapCapabilities_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("passed");
        QTest::newRow("greeting")
            << QByteArray("* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED AUTH=PLAIN] Ready.\r\n")
            << QByteArray("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] Ready.\r\n");
        QTest::newRow("untagged, last") << QByteArray("* capability IMAP4rev1 IDLE starttls\r\n")
                                        << QByteArray("* capability IMAP4rev1 IDLE\r\n");
        QTest::newRow("tagged code") << QByteArray("a OK [CAPABILITY IMAP4rev1 STARTTLS] done\r\n")
                                     << QByteArray("a OK [CAPABILITY IMAP4rev1] done\r\n");
        QTest::newRow("a longer name kept") << QByteArray("* CAPABILITY IMAP4rev1 STARTTLSX\r\n")
                                            << QByteArray("* CAPABILITY IMAP4rev1 STARTTLSX\r\n");
        QTest::newRow("not a capability list")
            << QByteArray("* OK say STARTTLS\r\n") << QByteArray("* OK say STARTTLS\r\n");
        QTest::newRow("POP3 STLS") << QByteArray("STLS\r\n") << QByteArray();
        QTest::newRow("POP3 other") << QByteArray("TOP\r\n") << QByteArray("TOP\r\n");
    }
    void proxyStripsTlsFromImapCapabilities()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, passed);
        // stripped is static, so no socket or server is needed.
        QCOMPARE(StripTlsProxy::stripped(line), passed);
    }

    // The session speaks plain IMAP to the proxy's port. No STARTTLS may appear in the greeting or
    // in CAPABILITY.
    void strippingProxyRefusesStartTlsAndPassesTheRest()
    {
        DovecotServer server;
        QVERIFY2(server.start({mail}), qPrintable(server.errorString()));
        StripTlsProxy proxy(server.imapPort());
        proxy.setStripping(true);
        QVERIFY(proxy.listen());
        Session s;
        QVERIFY(s.open(server, Session::Plain, proxy.port()));
        QVERIFY(s.greeting.startsWith("* OK [CAPABILITY IMAP4rev1 "));
        QVERIFY(!s.greeting.contains("STARTTLS"));
        QVERIFY(!s.command("CAPABILITY").contains("STARTTLS"));
        // The proxy answers the STARTTLS command itself, under the client's tag t2.
        QCOMPARE(s.command("STARTTLS"), QByteArray("t2 NO Not now\r\n"));
        // The first recorded chunk holds both commands exactly as the client wrote them. value(0)
        // gives an empty array if nothing was recorded.
        QCOMPARE(proxy.sent().value(0), QByteArray("t1 CAPABILITY\r\nt2 STARTTLS\r\n"));
    }
};

// Runs without a GUI application object. Its event loop is what qWaitFor spins while the sockets
// deliver data.
QTEST_GUILESS_MAIN(TestImapDovecotServer)
#include "tst_imap_dovecot_server.moc"
