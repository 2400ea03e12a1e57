#include "ClassifyCommand.h"

#include "Cli.h"
#include "CliClassifier.h"
#include "MailFiles.h"
#include "classify/Classifier.h"
#include "core/DataFolder.h"
#include "mail/MessageList.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace ClassifyCommand {

namespace {

// More than a header block ever keeps, so the cut never shows.
constexpr qsizetype HeaderBytesKept = 4 * 1024 * 1024;

// Finds where the header ends, block by block: just past the line end of the
// first empty line (a bare LF, or CR LF).
class HeaderEnd
{
public:
    // The index in data just past the end, or -1 when the header goes on.
    qsizetype feed(const char *data, qsizetype n)
    {
        qsizetype i = 0;
        while (i < n) {
            if (m_state == Inside) {
                const void *lf = std::memchr(data + i, '\n', size_t(n - i));
                if (!lf)
                    return -1;
                i = static_cast<const char *>(lf) - data + 1;
                m_state = LineStart;
                continue;
            }
            const char c = data[i++];
            if (c == '\n')
                return i;
            m_state = (m_state == LineStart && c == '\r') ? AfterCr : Inside;
        }
        return -1;
    }

private:
    enum { Inside, LineStart, AfterCr } m_state = LineStart;
};

} // namespace

bool readMessageFile(const QString &path, MessageFile &message, QString &error)
{
    // One block for every file of a run: a fresh one per file costs more
    // than reading a message's header does.
    constexpr size_t BlockSize = 128 * 1024;
    static const std::unique_ptr<char[]> block(new char[BlockSize]);
    const auto failed = [&error](int code) {
        error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    message = {};
    HeaderEnd headerEnd;
    bool inHeader = true;
    char previous = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block.get(), BlockSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            break;
        const char *data = block.get();
        if (inHeader) {
            const qsizetype end = headerEnd.feed(data, qsizetype(n));
            const qsizetype take = end >= 0 ? end : qsizetype(n);
            message.header.append(data, std::min(take, HeaderBytesKept - message.header.size()));
            inHeader = end < 0 && message.header.size() < HeaderBytesKept;
        }
        message.listedSize += n;
        for (const char *lf = static_cast<const char *>(std::memchr(data, '\n', size_t(n))); lf;
             lf = static_cast<const char *>(std::memchr(lf + 1, '\n', size_t(data + n - lf - 1)))) {
            if ((lf == data ? previous : lf[-1]) != '\r')
                ++message.listedSize;
        }
        previous = data[n - 1];
    }
    return true;
}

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
    err << "vexilo-cli: " << classifier.learnerError()
        << "; the messages were marked without the learned score\n";
    err.flush();
}

qint64 listedSize(const QByteArray &message)
{
    qint64 size = message.size();
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (message.at(i) == '\n' && (i == 0 || message.at(i - 1) != '\r'))
            ++size;
    }
    return size;
}

void writeList(const MessageList &list, Classifier &classifier, bool explain, QTextStream &out)
{
    QList<QStringList> explanations(list.count());
    if (explain) {
        QEventLoop loop;
        QObject::connect(&classifier, &Classifier::idle, &loop, &QEventLoop::quit);
        for (int i = 0; i < list.count(); ++i)
            classifier.Why1Click(i,
                                 [&explanations, i](const QStringList &lines) { explanations[i] = lines; });
        if (classifier.isBusy())
            loop.exec();
    }
    for (int i = 0; i < list.count(); ++i) {
        const MessageRow &row = list.row(i);
        const QStringList fields = {QString::number(i + 1),    QString::number(row.mark),
                                    QString::number(row.size), Cli::field(row.sender),
                                    Cli::field(row.realName),  Cli::field(row.dateText),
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
                value = arg.mid(10);
            }
            bool ok = false;
            mailbox = value.toInt(&ok);
            if (!ok || mailbox < 0 || mailbox > 12)
                return wrongUsage(err, QStringLiteral("--mailbox takes a number from 0 to 12"));
        } else {
            return wrongUsage(err, QStringLiteral("unknown option ") + arg);
        }
    }
    if (paths.isEmpty())
        return wrongUsage(err, QStringLiteral("no message file or folder given"));

    MessageList list;
    CliClassifier rules(folder, list);
    if (!rules.loadError().isEmpty()) {
        err << rules.loadError() << '\n';
        return 1;
    }
    Classifier &classifier = rules.classifier;
    classifier.setMailboxNumber(mailbox);

    // As a mailbox check does: each message as it arrives, then all once more.
    int status = 0;
    auto readFile = [&](const QString &path) {
        MessageFile message;
        QString error;
        if (!readMessageFile(path, message, error)) {
            err << "vexilo-cli: cannot read " << path << ": " << error << '\n';
            status = 1;
            return;
        }
        list.append(MessageRow::fromHeader(HeaderBlock::fromMessage(message.header), message.listedSize));
        classifier.MarkForDeletion(list.count() - 1);
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir dir(path);
            const QStringList names = MailFiles::sortedEntries(path, MailFiles::FilesOnly);
            list.reserve(list.count() + int(names.size()));
            for (const QString &name : names)
                readFile(dir.filePath(name));
        } else {
            readFile(path);
        }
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
