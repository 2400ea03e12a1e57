/*
 * Checks that SettingsStore, GeneralOptions and MailboxAccounts read a settings file of any bytes
 * without trouble, then save normally. The bytes are either hand-made broken files or damaged
 * variants that DamagedFiles::of builds from one sound file. For each case, the general and server
 * settings are read, then saved, a text key is set, and no failure may reach the failure handler.
 * A new store must then read the saved value back.
 */
#include "../DamagedFiles.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDamagedStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storeReadsAnyBytesAndStillSaves_data();
    void storeReadsAnyBytesAndStillSaves();
};

void TestDamagedStore::storeReadsAnyBytesAndStillSaves_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The sound file uses CRLF line ends and has a key before any section, followed by [General]
    // and [Server] sections.
    const QByteArray sound = "FormTop=20\r\n[General]\r\nMinutes=15\r\nMailer=/usr/bin/mail\r\n[Server]\r\n"
                             "Which=2\r\nServe2=pop.example.com\r\nName2=me\r\nPasswd2=7A41FF\r\n";
    // An unclosed section header, quotes and escapes left open at line ends, a password that is
    // not cipher text, and counts out of range.
    QTest::newRow("section without end") << QByteArray("[General\r\nMinutes=3\r\n[Server]\r\nWhich=2\r\n");
    QTest::newRow("quotes and escapes left open")
        << QByteArray("[General]\r\nMailer=\"/usr/bin/mail\r\nLogfile=a\\\r\nMinutes=\\x\r\n");
    QTest::newRow("password that is no cipher") << QByteArray("[Server]\r\nServe1=pop\r\nPasswd1=zz\xff\r\n");
    QTest::newRow("numbers out of range")
        << QByteArray("[Server]\r\nWhich=99\r\n[General]\r\nMinutes=-5\r\n");
    // Each damaged variant becomes its own row, under the name DamagedFiles gives it.
    for (const DamagedFiles::Damage &damage : DamagedFiles::of(sound))
        QTest::newRow(damage.name) << damage.bytes;
}

void TestDamagedStore::storeReadsAnyBytesAndStillSaves()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // The failure report is reset and a handler that captures the text is set before the store
    // opens, so any failure during the reads or saves ends up in failure.
    SettingsStore::resetFailureReport();
    QString failure;
    SettingsStore::setFailureHandler([&failure](const QString &text) { failure = text; });
    SettingsStore store(file);
    GeneralOptions options;
    options.ReadGeneralSettings(store);
    MailboxAccounts accounts;
    accounts.readServerSettings(store, options);

    // The next save works and is read back.
    QVERIFY(options.SaveGeneralSettings(store));
    QVERIFY(store.setText(Keys::Mailer, QStringLiteral("/opt/mail")));
    QCOMPARE(failure, QString());
    // A new store rereads the file, so the value is checked as saved rather than as held in
    // memory.
    QCOMPARE(SettingsStore(file).text(Keys::Mailer), QStringLiteral("/opt/mail"));
    // The handler is cleared because it refers to the local failure string.
    SettingsStore::setFailureHandler({});
}

QTEST_GUILESS_MAIN(TestDamagedStore)
#include "tst_damaged_store.moc"
