/*
 * Checks ProtocolSwitch, a Pop3Port that fronts a POP3 and an IMAP client, here both FakePop3.
 * useAccount hands the account to the client its protocol names and makes that client active.
 * Commands go only to the active client, and only its signals are relayed. Switching protocol
 * disconnects a session the other client kept open, and later events from that client stay out.
 */
#include "FakeMailbox.h"

#include "mailbox/ProtocolSwitch.h"

#include <QSignalSpy>
#include <QTest>

// The one port over both protocols: the account picks the client, only the
// working client's events reach the workflows, and a session kept open by
// the other one is closed when the protocol changes.
class TestProtocolSwitch : public QObject
{
    Q_OBJECT
private:
    // Both protocols use the same host and credentials, so only the protocol differs; the folder
    // is set to check that it reaches the client.
    static MailboxAccount account(MailboxAccount::Protocol protocol)
    {
        MailboxAccount a{1, QStringLiteral("mail.example.org"), QStringLiteral("ann"), QStringLiteral("pw")};
        a.protocol = protocol;
        a.folder = QStringLiteral("Posteingang");
        return a;
    }

private Q_SLOTS:
    void theAccountsProtocolPicksTheClient()
    {
        FakePop3 pop3, imap;
        ProtocolSwitch port(pop3, imap);
        QSignalSpy finished(&port, &Pop3Port::finished);

        // Choosing IMAP configures only the IMAP fake: it gets the user and one details entry
        // carrying the folder.
        port.useAccount(account(MailboxAccount::Protocol::Imap));
        QVERIFY(port.imapActive());
        QCOMPARE(imap.usr, QStringLiteral("ann"));
        QCOMPARE(imap.details.size(), 1);
        QCOMPARE(imap.details.first().folder, QStringLiteral("Posteingang"));
        QVERIFY(pop3.usr.isEmpty());
        // A one-message mailbox on the IMAP fake; fetchCount shows the fetch reached IMAP alone.
        imap.mailbox = {{"hello", "a@example.org"}};
        port.FetchHeaders();
        QVERIFY(finished.wait());
        QCOMPARE(port.itemCount(), 1);
        QCOMPARE(imap.fetchCount, 1);
        QCOMPARE(pop3.fetchCount, 0);

        port.useAccount(account(MailboxAccount::Protocol::Pop3));
        QVERIFY(!port.imapActive());
        QCOMPARE(pop3.usr, QStringLiteral("ann"));
        // After switching back, itemCount reads the POP3 fake, which has fetched nothing.
        QCOMPARE(port.itemCount(), 0);
    }

    void aKeptSessionOfTheOtherProtocolIsClosedAndItsEventsStayOut()
    {
        FakePop3 pop3, imap;
        ProtocolSwitch port(pop3, imap);
        // setKeepConnected is forwarded to both clients.
        port.setKeepConnected(true);
        QVERIFY(pop3.keepConnected && imap.keepConnected);
        port.useAccount(account(MailboxAccount::Protocol::Pop3));
        pop3.mailbox = {{"hello", "a@example.org"}};
        QSignalSpy finished(&port, &Pop3Port::finished);
        port.FetchHeaders();
        QVERIFY(finished.wait());
        QVERIFY(port.Connected());

        QSignalSpy disconnected(&port, &Pop3Port::disconnected);
        QSignalSpy pop3Gone(&pop3, &Pop3Port::disconnected);
        port.useAccount(account(MailboxAccount::Protocol::Imap));
        // Switching to IMAP calls Disconnect on the POP3 fake once. Its disconnected signal, which
        // arrives later, is not relayed by the port.
        QCOMPARE(pop3.disconnects, 1);
        QVERIFY(pop3Gone.wait());
        QCOMPARE(disconnected.size(), 0);
        QSignalSpy errors(&port, &Pop3Port::OnError);
        // Emitted directly: only the active IMAP client's error passes through.
        Q_EMIT pop3.OnError(QStringLiteral("late"));
        Q_EMIT imap.OnError(QStringLiteral("now"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("now"));
    }
};

QTEST_GUILESS_MAIN(TestProtocolSwitch)
#include "tst_protocol_switch.moc"
