#include "RandomRules.h"

#include "classify/Classifier.h"
#include "classify/HeaderRules.h"

#include <thread>

#include <QTemporaryDir>
#include <QTest>

// The indexes that speed up marking must give exactly what the plain scan in
// row order gives: the same marks, hit counts and reason lines.
class TestIndexEquivalence : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void indexedMarkingEqualsThePlainScan_data();
    void indexedMarkingEqualsThePlainScan();
};

namespace {

struct Setup
{
    Setup(quint32 seed, const RandomRules::Sizes &sizes, bool fromMessages) : settings(dir.path())
    {
        RandomRules::Generator gen(seed, sizes);
        if (fromMessages) {
            QList<MessageRow> rows;
            for (int i = 0; i < sizes.messages; ++i)
                rows << gen.message();
            gen.fillTablesFromMessages(settings, rows);
            known.setEntries(gen.knownEntries());
            for (const MessageRow &row : std::as_const(rows))
                list.append(row);
        } else {
            gen.fillTables(settings);
            known.setEntries(gen.knownEntries());
            for (int i = 0; i < sizes.messages; ++i)
                list.append(gen.message());
        }
        TSpamOptions o;
        o.smallerOn = true;
        o.smallerNum = 400;
        o.largerOn = true;
        o.largerNum = 39000;
        o.largerCheck = false;
        settings.setOptions(o);
    }
    QTemporaryDir dir;
    SpamSettings settings;
    KnownSpammerList known;
    MessageList list;
};

QStringList hitColumn(const TRuleTable &table)
{
    QStringList hits;
    for (int row = 1; row < table.rows(); ++row)
        hits << table.cell(row, table.hitsColumn());
    return hits;
}

} // namespace

void TestIndexEquivalence::indexedMarkingEqualsThePlainScan_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("vocabulary");
    QTest::addColumn<int>("mailbox");
    QTest::addColumn<bool>("fromMessages");
    QTest::addColumn<int>("deleteOneIn");
    // Headers counted on another thread before the marking, as `classify` does.
    QTest::addColumn<bool>("countedAhead");
    QTest::newRow("few words, many matches") << 1u << 40 << 1 << false << 5 << false;
    QTest::newRow("some words") << 2u << 150 << 2 << false << 5 << false;
    QTest::newRow("many words") << 3u << 1000 << 0 << false << 5 << false;
    QTest::newRow("many words, counted ahead") << 3u << 1000 << 0 << false << 5 << true;
    // Most rules ask a question, so every scan runs to its end.
    QTest::newRow("rules from the messages, few deleting") << 4u << 150 << 1 << true << 10 << false;
    QTest::newRow("rules from the messages, many words") << 5u << 1000 << 2 << true << 10 << false;
    QTest::newRow("rules from the messages, none deleting") << 6u << 60 << 1 << true << 1000000 << false;
    QTest::newRow("rules from the messages, counted ahead") << 4u << 150 << 1 << true << 10 << true;
}

void TestIndexEquivalence::indexedMarkingEqualsThePlainScan()
{
    QFETCH(quint32, seed);
    QFETCH(int, vocabulary);
    QFETCH(int, mailbox);
    QFETCH(bool, fromMessages);
    QFETCH(int, deleteOneIn);
    QFETCH(bool, countedAhead);
    RandomRules::Sizes sizes;
    sizes.subjectRules = 150;
    sizes.senderRules = 150;
    sizes.headerRules = 80;
    sizes.messages = 150;
    sizes.knownEntries = 300;
    sizes.vocabulary = vocabulary;
    sizes.deleteOneIn = deleteOneIn;
    Setup plain(seed, sizes, fromMessages), indexed(seed, sizes, fromMessages);
    Classifier plainClassifier(plain.settings, plain.known, plain.list);
    Classifier indexedClassifier(indexed.settings, indexed.known, indexed.list);
    plainClassifier.setUseIndex(false);
    std::vector<HeaderRules::Tally> ahead;
    if (countedAhead) {
        HeaderRules::Counter counter = indexedClassifier.headerRules().counter();
        std::thread([&] {
            for (int i = 0; i < sizes.messages; ++i)
                ahead.push_back(counter.count(indexed.list.row(i).header, mailbox));
        }).join();
    }
    // Each message's counted header is handed over before it is marked.
    const auto handAhead = [&](int i) {
        if (countedAhead)
            indexedClassifier.headerRules().counted(HeaderRules::Tally(ahead[size_t(i)]));
    };
    for (Setup *s : {&plain, &indexed}) {
        Classifier &c = s == &plain ? plainClassifier : indexedClassifier;
        c.setMailboxNumber(mailbox);
        for (int i = 0; i < sizes.messages; ++i) {
            if (s == &indexed)
                handAhead(i);
            c.MarkForDeletion(i);
        }
        // Rules edited between the two passes apply to the second at once,
        // whatever was found for the messages in the first.
        for (int t = 0; t < 3; ++t) {
            TRuleTable &table = *s->settings.tables().at(t);
            for (int row = 1; row <= 3; ++row)
                table.setCell(row, 4, QString::fromLatin1(table.cell(row, 4) == u"Yes" ? "No" : "Yes"));
        }
        // A header rule that now seeks another text: lines met before are
        // matched afresh.
        TRuleTable &header = *s->settings.tables().at(1);
        header.setCell(1, 2, header.cell(2, 2));
        // Counts made under the rules before the edit are not taken, even
        // when they come after the rules were read again.
        c.MarkForDeletion(0);
        if (s == &indexed) {
            for (int i = 0; i < sizes.messages; ++i)
                handAhead(i);
        }
        c.MarkForDeletion(-1);
    }
    int marked = 0;
    for (int i = 0; i < sizes.messages; ++i) {
        QCOMPARE(indexed.list.mark(i), plain.list.mark(i));
        marked += plain.list.mark(i) >= 0;
    }
    QVERIFY(marked > sizes.messages / 10); // the rules do match something
    for (int t = 0; t < 4; ++t)
        QCOMPARE(hitColumn(*indexed.settings.tables().at(t)), hitColumn(*plain.settings.tables().at(t)));
    for (int i = 0; i < sizes.messages; ++i) {
        QStringList a, b;
        plainClassifier.Why1Click(i, [&](const QStringList &l) { a = l; });
        indexedClassifier.Why1Click(i, [&](const QStringList &l) { b = l; });
        QCOMPARE(b, a);
    }
}

QTEST_GUILESS_MAIN(TestIndexEquivalence)
#include "tst_index_equivalence.moc"
