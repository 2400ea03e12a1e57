#include "core/DataFolder.h"
#include "core/DateText.h"
#include "core/RecordingMessages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

class TestCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fix2000_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("two-digit year") << "M/d/yy" << "M/d/yyyy";
        QTest::newRow("four-digit year") << "dd.MM.yyyy" << "dd.MM.yyyy";
        QTest::newRow("year first") << "yy-MM-dd" << "yyyy-MM-dd";
        QTest::newRow("no year") << "d MMM" << "d MMM";
    }
    void fix2000()
    {
        QFETCH(QString, format);
        QFETCH(QString, fixed);
        QCOMPARE(DateText::fix2000(format), fixed);
    }

    void stampHasDayNameFourDigitYearAndTime()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QDateTime when(QDate(2026, 3, 7), QTime(14, 5));
        const QString time = us.toString(when.time(), us.timeFormat(QLocale::ShortFormat));
        QCOMPARE(DateText::stamp(when, us), QStringLiteral("Sat 3/7/2026 ") + time);
        QCOMPARE(DateText::listDate(when, us), QStringLiteral("3/7/2026 ") + us.toString(when.time(), "h:mm:ss AP"));
    }

    void guardedHandlerEndsWithTheStandardErrorBox()
    {
        RecordingMessages messages;
        runGuarded(messages, [] { throw std::runtime_error("disk on fire"); });
        QCOMPARE(messages.entries().size(), 1);
        QCOMPARE(messages.entries().first().kind, Messages::Kind::UnexpectedError);
        QCOMPARE(messages.entries().first().text, QStringLiteral("disk on fire"));
    }

    void recorderAnswersAsTold()
    {
        RecordingMessages messages;
        messages.setNextAnswer(true);
        QVERIFY(messages.confirm(QStringLiteral("Really?")));
        QVERIFY(!messages.confirm(QStringLiteral("Again?")));
        QCOMPARE(messages.texts(Messages::Kind::Confirmation), (QStringList{"Really?", "Again?"}));
    }

    void bundledDefaultsAreCopiedOnlyIntoANewFolder()
    {
        QTemporaryDir tmp;
        QDir(tmp.path()).mkpath(QStringLiteral("bundle"));
        QFile known(tmp.filePath(QStringLiteral("bundle/known.lst")));
        QVERIFY(known.open(QIODevice::WriteOnly));
        known.write("spam@example.com\r\n");
        known.close();

        const DataFolder folder = DataFolder::resolve(tmp.filePath(QStringLiteral("home")));
        QVERIFY(folder.isPortable());
        QCOMPARE(folder.settingsFile(), tmp.filePath(QStringLiteral("home/settings.ini")));
        QVERIFY(folder.ensureExists(tmp.filePath(QStringLiteral("bundle"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("known.lst"))));

        QFile::remove(folder.filePath(QStringLiteral("known.lst")));
        QVERIFY(folder.ensureExists(tmp.filePath(QStringLiteral("bundle"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("known.lst"))));
    }

    void cleanUpRemovesEveryMessageFile()
    {
        QTemporaryDir tmp;
        const QStringList names{"msg_0.eml", "msg_100.eml", "msg_101.eml", "msg_99999.eml",
                                "msg_x.eml", "msg_1.eml.bak", "notes.txt"};
        for (const QString &n : names) {
            QFile f(tmp.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const DataFolder folder = DataFolder::resolve(tmp.path());
        QCOMPARE(folder.cleanUpEmlFiles(), 4);
        QVERIFY(QFile::exists(tmp.filePath("msg_x.eml")));
        QVERIFY(QFile::exists(tmp.filePath("msg_1.eml.bak")));
        QVERIFY(QFile::exists(tmp.filePath("notes.txt")));
        QVERIFY(!QFile::exists(tmp.filePath("msg_101.eml")));
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
