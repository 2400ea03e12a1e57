/*
 * Checks MovedMail, a file-backed record of messages moved out of a folder, keyed by server, user,
 * folder and Message-ID. add returns an empty string on success, and tookOut answers whether a
 * given key was recorded. A second instance over the same folder must see the same answers, so the
 * record lives in the file rather than only in memory. The tests also check that the file has no
 * group or other permission bits and that, once it exceeds MaxEntries, only the newest KeptEntries
 * remain.
 */
#include "mailbox/MovedMail.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds an entry for one fixed server and user; the folder defaults to INBOX.
MovedMail::Entry moved(const QByteArray &messageId, const QString &folder = QStringLiteral("INBOX"))
{
    return {QStringLiteral("imap.example.org:993"), QStringLiteral("bob"), folder, messageId};
}

} // namespace

// The Message-IDs of mail taken out of a folder: what unattended runs ask
// before they move a message again.
class TestMovedMail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Matching rules: the host ignores case, blanks around the id are ignored, and the user ("Bob"
    // against the recorded lowercase name), server, folder and id must match exactly.
    void tookOutMatchesAccountFolderAndMessageId_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("messageId");
        QTest::addColumn<bool>("tookOut");
        const QString server = QStringLiteral("imap.example.org:993");
        QTest::newRow("the same") << server << "bob"
                                  << "INBOX" << QByteArray("<a@example.org>") << true;
        QTest::newRow("host name in capitals") << QStringLiteral("IMAP.Example.org:993") << "bob"
                                               << "INBOX" << QByteArray("<a@example.org>") << true;
        QTest::newRow("blanks around the id") << server << "bob"
                                              << "INBOX" << QByteArray(" <a@example.org>\t") << true;
        QTest::newRow("another user") << server << "Bob"
                                      << "INBOX" << QByteArray("<a@example.org>") << false;
        QTest::newRow("another server") << QStringLiteral("imap.example.net:993") << "bob"
                                        << "INBOX" << QByteArray("<a@example.org>") << false;
        QTest::newRow("another folder") << server << "bob"
                                        << "Lists" << QByteArray("<a@example.org>") << false;
        QTest::newRow("another message") << server << "bob"
                                         << "INBOX" << QByteArray("<b@example.org>") << false;
        // A message without a Message-ID is never taken for another.
        QTest::newRow("no Message-ID") << server << "bob"
                                       << "INBOX" << QByteArray() << false;
    }
    void tookOutMatchesAccountFolderAndMessageId()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, folder);
        QFETCH(QByteArray, messageId);
        QFETCH(bool, tookOut);
        QTemporaryDir dir;
        MovedMail mail(dir.path());
        // An entry with an empty id is recorded too, yet the "no Message-ID" row must still not
        // match.
        QCOMPARE(mail.add({moved("<a@example.org>"), moved("")}), QString());
        QCOMPARE(mail.tookOut({server, user, folder, messageId}), tookOut);
        // Another program's record is seen by this one.
        QCOMPARE(MovedMail(dir.path()).tookOut({server, user, folder, messageId}), tookOut);
        // 0x0077 covers the group and other read, write and execute bits of QFile::Permissions.
        QCOMPARE(QFile::permissions(mail.path()) & 0x0077, QFile::Permissions());
    }

    void onlyTheNewestEntriesAreKept()
    {
        QTemporaryDir dir;
        MovedMail mail(dir.path());
        QList<MovedMail::Entry> many;
        // Adds MaxEntries + 1 entries (k from 0 to MaxEntries), one more than the limit.
        for (int k = 0; k <= MovedMail::MaxEntries; ++k)
            many << moved("<" + QByteArray::number(k) + "@example.org>");
        QCOMPARE(mail.add(many), QString());
        // After trimming, the kept ids run from firstKept to MaxEntries. Had MaxEntries been 10
        // and KeptEntries 6, eleven would be added and ids 5 to 10 would stay.
        const int firstKept = MovedMail::MaxEntries + 1 - MovedMail::KeptEntries;
        QVERIFY(!mail.tookOut(moved("<" + QByteArray::number(firstKept - 1) + "@example.org>")));
        QVERIFY(mail.tookOut(moved("<" + QByteArray::number(firstKept) + "@example.org>")));
        QVERIFY(mail.tookOut(moved("<" + QByteArray::number(MovedMail::MaxEntries) + "@example.org>")));
        // And more go on after them.
        QCOMPARE(mail.add({moved("<late@example.org>")}), QString());
        QVERIFY(mail.tookOut(moved("<late@example.org>")));
        QVERIFY(mail.tookOut(moved("<" + QByteArray::number(firstKept) + "@example.org>")));
    }
};

QTEST_GUILESS_MAIN(TestMovedMail)
#include "tst_moved_mail.moc"
