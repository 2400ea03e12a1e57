/*
 * Runs `classify` on message files and folders, and holds the list writer that `check` also uses.
 * `run` parses the options and expands each folder into its sorted files. It starts
 * `MessageReader` before loading the rules through `CliClassifier`, then appends and marks each
 * message as it is read, followed by one pass over all of them. Both `run` and `writeList` wait on
 * a local event loop while the classifier is busy. `writeList` prints one tab-separated row per
 * message, with the classifier's reasons indented below it when explain is on.
 */
#include "ClassifyCommand.h"

#include "Cli.h"
#include "CliClassifier.h"
#include "MailFiles.h"
#include "MessageReader.h"
#include "classify/Classifier.h"
#include "classify/HeaderRules.h"
#include "core/DataFolder.h"
#include "mail/MessageList.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace ClassifyCommand {

namespace {

int wrongUsage(QTextStream &err, const QString &problem)
{
    return Cli::wrongUsage(err, QStringLiteral("classify"), problem);
}

} // namespace

void reportLearnerError(const Classifier &classifier, QTextStream &err)
{
    if (classifier.learnerError().isEmpty())
        return;
    // The list still comes out; this only warns that marks were made without the learned score.
    err << "vexilo-cli: " << classifier.learnerError()
        << "; the messages were marked without the learned score\n";
    err.flush();
}

qint64 listedSize(const QByteArray &message)
{
    // Each bare LF is counted as two bytes, as if every line ended in CRLF. For "a\nb\r\n", the
    // size is 5 and the LF at index 1 follows 'a', so the result is 6; the LF at index 4 follows
    // '\r' and adds nothing.
    qint64 size = message.size();
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (message.at(i) == '\n' && (i == 0 || message.at(i - 1) != '\r'))
            ++size;
    }
    return size;
}

void writeList(const MessageList &list, Classifier &classifier, bool explain, QTextStream &out, int from,
               int firstNumber, const std::function<QString(int row)> &note)
{
    // A negative `from` is treated as 0.
    from = qMax(0, from);
    // Sized to the whole list so it can be indexed by row; rows before `from` stay empty.
    QList<QStringList> explanations(list.count());
    if (explain) {
        QEventLoop loop;
        // Connected before any request, so the loop ends when the classifier goes idle after
        // answering them all.
        QObject::connect(&classifier, &Classifier::idle, &loop, &QEventLoop::quit);
        for (int i = from; i < list.count(); ++i)
            classifier.Why1Click(i,
                                 [&explanations, i](const QStringList &lines) { explanations[i] = lines; });
        // The loop runs only while the classifier is busy; an idle already sent would otherwise
        // leave it waiting forever.
        if (classifier.isBusy())
            loop.exec();
        // Note lines follow the classifier's reasons and, like them, appear only with explain.
        if (note)
            for (int i = from; i < list.count(); ++i)
                if (const QString line = note(i); !line.isEmpty())
                    explanations[i] << line;
    }
    for (int i = from; i < list.count(); ++i) {
        const MessageRow &row = list.row(i);
        // The first printed number belongs to row `from`: with `from` 3 and `firstNumber` 1, row 3
        // prints as 1.
        const QStringList fields = {QString::number(i - from + firstNumber),
                                    QString::number(row.mark),
                                    QString::number(row.size),
                                    Cli::field(row.sender),
                                    Cli::field(row.realName),
                                    Cli::field(row.dateText),
                                    Cli::field(row.subject)};
        out << fields.join(u'\t') << '\n';
        for (const QString &line : std::as_const(explanations[i]))
            out << "  " << Cli::field(line) << '\n';
    }
    out.flush();
}

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    bool explain = false;
    int mailbox = 0;
    QStringList paths;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // A lone "-" and anything not starting with '-' is a path, and after "--" every argument
        // is a path.
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            paths << arg;
        } else if (arg == u"--") {
            optionsEnded = true;
        } else if (arg == u"--explain") {
            explain = true;
        } else if (arg == u"--mailbox" || arg.startsWith(u"--mailbox=")) {
            QString value;
            if (arg == u"--mailbox") {
                if (i + 1 >= arguments.size())
                    return wrongUsage(err, QStringLiteral("--mailbox needs a number"));
                value = arguments.at(++i);
            } else {
                // Strips the 10 characters of "--mailbox=", so "--mailbox=5" gives "5".
                value = arg.mid(10);
            }
            bool ok = false;
            mailbox = value.toInt(&ok);
            // Unlike `check`, 0 is accepted here.
            if (!ok || mailbox < 0 || mailbox > 12)
                return wrongUsage(err, QStringLiteral("--mailbox takes a number from 0 to 12"));
        } else {
            return wrongUsage(err, QStringLiteral("unknown option ") + arg);
        }
    }
    if (paths.isEmpty())
        return wrongUsage(err, QStringLiteral("no message file or folder given"));

    QStringList files;
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir()) {
            const QDir dir(path);
            for (const QString &name : MailFiles::sortedEntries(path, MailFiles::FilesOnly))
                files << dir.filePath(name);
        } else {
            files << path;
        }
    }
    const int fileCount = int(files.size());
    // Reading starts while the rules load.
    MessageReader reader(std::move(files));

    MessageList list;
    CliClassifier rules(folder, list);
    if (!rules.loadError().isEmpty()) {
        err << rules.loadError() << '\n';
        return 1;
    }
    Classifier &classifier = rules.classifier;
    classifier.setMailboxNumber(mailbox);
    HeaderRules &headerRules = classifier.headerRules();
    reader.countWith(headerRules.counter(), mailbox);

    // As a mailbox check does: each message as it arrives, then all once more.
    list.reserve(fileCount);
    int status = 0;
    MessageReader::Item item;
    // An unreadable file is reported and passed over; the others are still classified, and the
    // exit status becomes 1.
    while (reader.next(item)) {
        if (!item.error.isEmpty()) {
            err << "vexilo-cli: cannot read " << item.path << ": " << item.error << '\n';
            status = 1;
            continue;
        }
        list.append(item.row);
        // The header tally goes to the header rules before the message is marked.
        if (item.tally)
            headerRules.counted(std::move(*item.tally));
        // Marks only the row just appended.
        classifier.MarkForDeletion(list.count() - 1);
    }
    classifier.MarkForDeletion(-1);
    if (classifier.isBusy()) {
        QEventLoop loop;
        QObject::connect(&classifier, &Classifier::idle, &loop, &QEventLoop::quit);
        loop.exec();
    }

    writeList(list, classifier, explain, out);
    reportLearnerError(classifier, err);
    return status;
}

} // namespace ClassifyCommand
