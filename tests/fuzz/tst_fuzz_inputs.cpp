#include "FuzzEntries.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Every seed and every input a fuzz target once failed on, fed again through
// the target's own entry: a mended reader that breaks again fails here, in
// the ordinary build and under the sanitizers, without a fuzzer.
class TestFuzzInputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptInputsPass_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        const QDir root(QStringLiteral(VEXILO_FUZZ_DIR));
        for (const FuzzEntries::Target &target : FuzzEntries::targets()) {
            const QString name = QString::fromLatin1(target.name);
            int seeds = 0;
            for (const char *kind : {"corpus", "regressions"}) {
                const QDir dir(root.filePath(QLatin1String(kind) + u'/' + name));
                for (const QString &file : dir.entryList(QDir::Files, QDir::Name)) {
                    QTest::addRow("%s/%s/%s", kind, target.name, qPrintable(file))
                        << name << dir.filePath(file);
                    if (kind == QByteArrayView("corpus"))
                        ++seeds;
                }
            }
            // A target without seeds would start its fuzzing blind.
            if (seeds == 0)
                QTest::addRow("no seeds for %s", target.name) << name << QString();
        }
    }
    void keptInputsPass()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QVERIFY2(!path.isEmpty(), "the target has no seed corpus");
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();
        const FuzzEntries::Entry entry = FuzzEntries::find(target.toLatin1());
        QVERIFY(entry);
        entry(bytes);
    }
};

QTEST_GUILESS_MAIN(TestFuzzInputs)
#include "tst_fuzz_inputs.moc"
