/*
 * Tests ListRuleCommands, which turns selected rows of a MessageList into rules in the
 * SpamSettings tables. The Fixture holds four messages, settings backed by a temporary folder, and
 * counters for the two callbacks the commands receive: one called on an empty selection, the other
 * after the rules changed, which the tests treat as marking the list again. Tests read the rule
 * tables back as joined cell text and check which list files were saved.
 */
#include "classify/SpamSettings.h"
#include "core/RecordingMessages.h"
#include "mail/MessageList.h"
#include "mailbox/ListRuleCommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using DeletionRow = RuleMaker::DeletionRow;

namespace {

// A list of messages, the live rule tables on a temporary data folder, and a
// record of what the commands asked of the window.
struct Fixture
{
    // settings is built from dir.path(), which works because dir is declared before settings and
    // so is constructed first.
    Fixture() : settings(dir.path())
    {
        // Rows 0 and 1 share a sender ending in a country code but carry different reply prefixes;
        // row 2 has a blank sender, row 3 a three-letter domain ending.
        const char *const messages[][3] = {
            {"Re: Fwd: Cheap stuff", "deals@shop.example.de", "Shop"},
            {"Re: RE:Fwd: Cheap stuff", "deals@shop.example.de", ""},
            {"Hello", "", "Nobody"},
            {"Lunch", "friend@mail.example.com", "Friend"},
        };
        for (const auto &m : messages) {
            MessageRow row;
            row.subject = QString::fromUtf8(m[0]);
            row.sender = QString::fromUtf8(m[1]);
            row.realName = QString::fromUtf8(m[2]);
            list.append(row);
        }
    }

    // The two lambdas only count their calls, in nothingSelected and remarks.
    ListRuleCommands commands()
    {
        return ListRuleCommands(
            {list, settings, messages, [this] { ++nothingSelected; }, [this] { ++remarks; }});
    }
    // The rule rows of a table, each as its cells from the "What" column on.
    static QStringList rules(const TRuleTable &t)
    {
        QStringList out;
        for (int r = 1; r < t.rows(); ++r)
            if (!t.isEmptyRuleRow(r))
                out << t.rowCells(r).mid(t.whatColumn(), 4).join(QLatin1Char('|'));
        return out;
    }
    bool saved(const QString &file) const { return QFile::exists(dir.filePath(file)); }

    QTemporaryDir dir;
    MessageList list;
    SpamSettings settings;
    RecordingMessages messages;
    int nothingSelected = 0;
    int remarks = 0;
};

} // namespace

class TestListRuleCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingSelectedChangesNothing()
    {
        Fixture f;
        ListRuleCommands c = f.commands();
        c.AddtoExceptions1Click({});
        c.Addselectedsendersdomaintospamlist1Click({});
        // Indexes outside the list count as no selection, so all four commands report nothing
        // selected and the deletion dialog is never asked.
        c.Addcountrytospamlist1Click({-1, 9});
        bool asked = false;
        c.AddtoSPAMlist1Click({}, [&](const QList<DeletionRow> &) {
            asked = true;
            return std::nullopt;
        });
        QCOMPARE(f.nothingSelected, 4);
        QVERIFY(!asked);
        QCOMPARE(f.remarks, 0);
        QVERIFY(!f.saved(QStringLiteral("from.lst")) && !f.saved(QStringLiteral("except.lst")));
    }

    void senderCommandsAddTheirRowsSaveAndMarkAgain()
    {
        Fixture f;
        ListRuleCommands c = f.commands();
        // Rows in list order, whatever order the selection came in; the same
        // sender twice gives two equal rows.
        c.AddtoExceptions1Click({1, 0});
        QCOMPARE(Fixture::rules(f.settings.gridExcept()),
                 QStringList(2, QStringLiteral("E-mail address|Equals|deals@shop.example.de|No")));
        QVERIFY(f.saved(QStringLiteral("except.lst")));
        QCOMPARE(f.remarks, 1);

        // The blank sender adds no domain rule.
        c.Addselectedsendersdomaintospamlist1Click({2, 3});
        QCOMPARE(Fixture::rules(f.settings.gridFrom()),
                 QStringList{QStringLiteral("Domain name|Equals|example.com|Yes")});
        // A two-letter ending gives a rule, a three-letter one none.
        c.Addcountrytospamlist1Click({0, 3});
        QCOMPARE(Fixture::rules(f.settings.gridFrom()),
                 (QStringList{QStringLiteral("Domain name|Equals|example.com|Yes"),
                              QStringLiteral("Domain name|Ends with|.de|Yes")}));
        QVERIFY(f.saved(QStringLiteral("from.lst")));
        QCOMPARE(f.remarks, 3);
        QCOMPARE(f.nothingSelected, 0);
    }

    void countryCommandNamesTheSendersWithoutACountry_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QString>("warning");
        const QString de = QStringLiteral("Domain name|Ends with|.de|Yes");
        const QString advice = QStringLiteral(
            "Only a domain that ends in a two-letter country code (such as .de or .jp) gives one; use \"Add "
            "selected sender(s) domain to spam list\" to list the domain instead.");
        QTest::newRow("every sender has one") << QList<int>{0, 1} << QStringList{de, de} << QString();
        QTest::newRow("one without") << QList<int>{3} << QStringList()
                                     << "The sender friend@mail.example.com has no country code at the end "
                                        "of its domain, so no country "
                                        "rule was made for it. " +
                                            advice;
        QTest::newRow("one with, one without") << QList<int>{3, 0} << QStringList{de}
                                               << "The sender friend@mail.example.com has no country code at "
                                                  "the end of its domain, so no country "
                                                  "rule was made for it. " +
                                                      advice;
        // The unmatched senders are named in list order, the blank one as "(no sender)", with
        // plural wording.
        QTest::newRow("several without, one blank")
            << QList<int>{3, 2} << QStringList()
            << "The senders (no sender), friend@mail.example.com have no country code at the end of their "
               "domains, so no country rule was made for them. " +
                   advice;
    }
    void countryCommandNamesTheSendersWithoutACountry()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, rules);
        QFETCH(QString, warning);
        Fixture f;
        ListRuleCommands c = f.commands();
        c.Addcountrytospamlist1Click(selected);
        QCOMPARE(Fixture::rules(f.settings.gridFrom()), rules);
        QCOMPARE(f.messages.texts(Messages::Kind::Warning),
                 warning.isEmpty() ? QStringList() : QStringList{warning});
        // Nothing added, nothing saved or marked again.
        QCOMPARE(f.saved(QStringLiteral("from.lst")), !rules.isEmpty());
        // Only a command that added a rule saves from.lst and marks the list again.
        QCOMPARE(f.remarks, rules.isEmpty() ? 0 : 1);
    }

    void markForDeletionOffersStrippedSubjectsAndAddsOnOkOnly()
    {
        Fixture f;
        ListRuleCommands c = f.commands();
        QList<DeletionRow> offered;
        c.AddtoSPAMlist1Click({1, 0}, [&](const QList<DeletionRow> &rows) {
            offered = rows;
            return std::nullopt; // Cancel
        });
        QCOMPARE(offered.size(), 2);
        // Row 0's prefixes are stripped to "Cheap stuff"; row 1's leave a leading space, since
        // "RE:Fwd:" has no space after the first colon.
        QCOMPARE(offered[0].subject, QStringLiteral("Cheap stuff"));
        QCOMPARE(offered[1].subject, QStringLiteral(" Cheap stuff"));
        QCOMPARE(offered[0].sender, QStringLiteral("deals@shop.example.de"));
        QCOMPARE(offered[0].realName, QStringLiteral("Shop"));
        // Cancel adds nothing and still marks the list again.
        QVERIFY(Fixture::rules(f.settings.gridSubject()).isEmpty());
        QVERIFY(!f.saved(QStringLiteral("subj.lst")));
        QCOMPARE(f.remarks, 1);

        // OK: a row whose subject was cleared gives no rule at all.
        c.AddtoSPAMlist1Click({0, 3}, [](const QList<DeletionRow> &rows) {
            ListRuleCommands::DeletionAnswer answer{rows, {}};
            answer.rows[1].subject.clear();
            answer.choice.names = false;
            return std::optional(answer);
        });
        QCOMPARE(Fixture::rules(f.settings.gridSubject()),
                 QStringList{QStringLiteral("Contains|Cheap stuff|Yes|Yes")});
        QCOMPARE(Fixture::rules(f.settings.gridFrom()),
                 QStringList{QStringLiteral("E-mail address|Equals|deals@shop.example.de|Yes")});
        QVERIFY(f.saved(QStringLiteral("subj.lst")));
        // The OK run marks again, bringing the count from 1 to 2.
        QCOMPARE(f.remarks, 2);
    }
};

QTEST_GUILESS_MAIN(TestListRuleCommands)
#include "tst_list_rule_commands.moc"
