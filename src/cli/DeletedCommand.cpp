/*
 * Carries out the deleted command on the mail kept in the data folder. run parses the options and
 * rejects combinations that mix actions. It then passes KeptMail to exactly one of restore,
 * exportMessage, the purge branch or list, with list as the fallback. restore and exportMessage
 * take a message id given as text. Only restore opens the stored settings and the learner, and it
 * waits in a local event loop for PutBackFlow's finished signal. Problems the user can act on go
 * to err with status 1; wrong command lines go through Cli::wrongUsage with status 2.
 */
#include "DeletedCommand.h"

#include "Cli.h"
#include "StoredSettings.h"
#include "core/DataFolder.h"
#include "learn/Learner.h"
#include "mailbox/KeptMail.h"
#include "mailbox/PutBackFlow.h"

#include <QEventLoop>
#include <QFile>
#include <QSaveFile>

namespace DeletedCommand {

namespace {

// Prefixes every problem with the command name, as in "vexilo-cli deleted: ...".
int wrongUsage(QTextStream &err, const QString &problem)
{
    return Cli::wrongUsage(err, QStringLiteral("deleted"), problem);
}

int list(KeptMail &kept, int mailbox, bool restorableOnly, QTextStream &out, QTextStream &err)
{
    // With --restorable the list is first narrowed by PutBackFlow::restorable. A mailbox of 0
    // stands for every mailbox, so the filter below lets every message through.
    const QList<KeptMessage> all = restorableOnly ? PutBackFlow::restorable(kept.list()) : kept.list();
    for (const KeptMessage &m : all) {
        if (mailbox && m.mailbox != mailbox)
            continue;
        // The deletion time is shown in local time. Text fields pass through Cli::field, so a tab
        // inside a subject cannot add a column.
        out << m.id << '\t' << m.deleted.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t'
            << m.mailbox << '\t' << m.size << '\t' << Cli::field(m.sender) << '\t' << Cli::field(m.realName)
            << '\t' << Cli::field(m.date) << '\t' << Cli::field(m.subject) << '\n';
    }
    out.flush();
    // Every message is listed all the same: the note is for the user.
    if (!kept.problem().isEmpty())
        err << kept.problem() << '\n';
    return 0;
}

int exportMessage(KeptMail &kept, const QString &id, const QString &target, QTextStream &out,
                  QTextStream &err)
{
    // An id that is not a positive number is never read from KeptMail.
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    QString error;
    const auto bytes = ok && number > 0 ? kept.read(number, &error) : std::nullopt;
    if (!bytes) {
        // The two messages differ by whether the kept file exists. A bad id or a missing file
        // reads as an unknown id; an existing file that failed to read shows KeptMail's error
        // text.
        if (!ok || number <= 0 || !QFile::exists(kept.messagePath(number)))
            err << "No kept message " << id << '\n';
        else
            err << "Unable to read kept message " << id << ": " << error << '\n';
        return 1;
    }
    if (target == u"-") {
        // Flushed first so that text already buffered in the stream comes out before the raw bytes
        // written straight to the device.
        out.flush();
        if (QIODevice *device = out.device()) {
            // Writing the bytes to the device bypasses the text encoder, so the message comes out
            // byte for byte as kept.
            if (device->write(*bytes) != bytes->size()) {
                err << "Unable to write the message: " << device->errorString() << '\n';
                return 1;
            }
        } else {
            // A stream on a string (tests): one character per byte.
            out << QString::fromLatin1(*bytes);
            out.flush();
        }
        return 0;
    }
    // QSaveFile writes to a temporary file and replaces FILE only on commit, so a failed write
    // leaves an existing FILE as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        err << "Unable to write " << target << ": " << file.errorString() << '\n';
        return 1;
    }
    return 0;
}

int restore(const DataFolder &folder, KeptMail &kept, const QString &id, QTextStream &out, QTextStream &err)
{
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    // Checked before any settings or learner are opened, so a bad id costs nothing.
    if (!ok || number <= 0) {
        err << "No kept message " << id << '\n';
        return 1;
    }
    StoredSettings settings(folder);
    Learner learner(folder.path());
    PutBackFlow flow({kept, settings.store, settings.accounts, &learner, folder.path()});
    PutBackFlow::Result result;
    QEventLoop loop;
    // The lambda copies the flow's result out and stops the loop. exec below returns only after
    // finished has arrived.
    QObject::connect(&flow, &PutBackFlow::finished, &loop, [&](const PutBackFlow::Result &r) {
        result = r;
        loop.quit();
    });
    flow.start(number);
    loop.exec();
    if (!result.ok) {
        err << result.text;
        // A POP3 message can still be read: its exact bytes are kept.
        if (result.exportInstead)
            err << " (vexilo-cli deleted --export " << number << " FILE)";
        err << '\n';
        return 1;
    }
    // The result text is the one line on out; any note goes to err.
    out << result.text << '\n';
    out.flush();
    if (!result.note.isEmpty())
        err << result.note << '\n';
    return 0;
}

} // namespace

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    int mailbox = 0;
    bool purge = false;
    // -1 marks the option as not given, because 0 is an accepted number of days.
    int olderThan = -1;
    QString exportId, exportFile, restoreId;
    bool exporting = false, restoring = false, restorable = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--mailbox") {
            bool ok = false;
            // A missing value leaves ok false, so "--mailbox" at the end of the line is refused
            // just like "--mailbox 13".
            mailbox = i + 1 < arguments.size() ? arguments.at(++i).toInt(&ok) : 0;
            if (!ok || mailbox < 1 || mailbox > 12)
                return wrongUsage(err, QStringLiteral("--mailbox takes a number from 1 to 12"));
        } else if (arg == u"--export") {
            // Two more words are needed, so "--export 5" alone is refused.
            if (i + 2 >= arguments.size())
                return wrongUsage(err, QStringLiteral("--export needs an ID and a FILE"));
            exporting = true;
            exportId = arguments.at(++i);
            exportFile = arguments.at(++i);
        } else if (arg == u"--restore") {
            if (i + 1 >= arguments.size())
                return wrongUsage(err, QStringLiteral("--restore needs an ID"));
            restoring = true;
            restoreId = arguments.at(++i);
        } else if (arg == u"--restorable") {
            restorable = true;
        } else if (arg == u"--purge") {
            purge = true;
        } else if (arg == u"--older-than") {
            bool ok = false;
            olderThan = i + 1 < arguments.size() ? arguments.at(++i).toInt(&ok) : -1;
            if (!ok || olderThan < 0)
                return wrongUsage(err, QStringLiteral("--older-than takes a number of days"));
        } else {
            return wrongUsage(err, QStringLiteral("unexpected argument ") + arg);
        }
    }
    // The flags are counted: "--mailbox 2 --purge" gives 2 and is refused. --restore is checked
    // separately just below.
    if (int(exporting) + int(purge) + int(mailbox != 0) > 1)
        return wrongUsage(err, QStringLiteral("--mailbox, --export and --purge exclude each other"));
    // Putting a message back is a step of its own; the list of what can be
    // put back is a list, of one mailbox or of all.
    if (restoring && (exporting || purge || mailbox != 0 || restorable || olderThan >= 0))
        return wrongUsage(err, QStringLiteral("--restore goes with no other option"));
    if (restorable && (exporting || purge || olderThan >= 0))
        return wrongUsage(err, QStringLiteral("--restorable goes with --mailbox only"));
    // --older-than without --purge would have no action to limit.
    if (olderThan >= 0 && !purge)
        return wrongUsage(err, QStringLiteral("--older-than goes with --purge"));

    // The order below matches the checks above: restore, then export, then purge, and otherwise
    // the list.
    KeptMail kept(folder.path());
    if (restoring)
        return restore(folder, kept, restoreId, out, err);
    if (exporting)
        return exportMessage(kept, exportId, exportFile, out, err);
    if (purge) {
        // Without --older-than, everything kept is removed.
        const QString error = olderThan >= 0 ? kept.purgeOlderThan(olderThan) : kept.purgeAll();
        if (!error.isEmpty()) {
            err << "Unable to remove kept mail: " << error << '\n';
            return 1;
        }
        return 0;
    }
    return list(kept, mailbox, restorable, out, err);
}

} // namespace DeletedCommand
