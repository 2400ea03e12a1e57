/*
 * Implements learn and score over saved mail. Both collect PATH operands, pass them to
 * MailFiles::read, and receive each message through a callback. learn turns each message's header
 * into a key and tokens, and trains the store with one store.train call per batch of BatchSize,
 * adding up the returned counts. After the first failing batch no further batch is sent. score
 * only reads: it asks the learner for each message's score and writes one numbered line per
 * message. Both return 1 when some input could not be read or the store failed, after writing what
 * they could.
 */
#include "LearnCommand.h"

#include "Cli.h"
#include "MailFiles.h"
#include "core/DataFolder.h"
#include "learn/HeaderTokens.h"
#include "learn/Learner.h"
#include "mail/HeaderBlock.h"

#include <QFileInfo>

namespace LearnCommand {

namespace {

// Training reads and writes in batches of this many messages, so a large
// mbox never sits in memory whole; each batch is one transaction.
constexpr int BatchSize = 2000;

// learn writes the store, so the folder is created when missing; score instead skips the store
// when its file is absent.
bool ensureFolder(const DataFolder &folder, QTextStream &err)
{
    if (folder.ensureExists())
        return true;
    err << "vexilo-cli: cannot create the data folder " << folder.path() << '\n';
    return false;
}

} // namespace

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const QString command = QStringLiteral("learn");
    enum class Mode { None, Spam, Ham, Forget, Stats } mode = Mode::None;
    QStringList paths;
    bool optionsEnded = false;
    for (const QString &arg : arguments) {
        Mode given = Mode::None;
        // "-" and every word after "--" count as paths.
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            paths << arg;
            continue;
        }
        if (arg == u"--")
            optionsEnded = true;
        else if (arg == u"--spam")
            given = Mode::Spam;
        else if (arg == u"--ham")
            given = Mode::Ham;
        else if (arg == u"--forget")
            given = Mode::Forget;
        else if (arg == u"--stats")
            given = Mode::Stats;
        else
            return Cli::wrongUsage(err, command, QStringLiteral("unknown option ") + arg);
        if (given == Mode::None)
            continue;
        // Repeating a mode is accepted: "--spam --spam" passes, while "--spam --ham" is refused.
        if (mode != Mode::None && mode != given)
            return Cli::wrongUsage(err, command,
                                   QStringLiteral("give one of --spam, --ham, --forget and --stats"));
        mode = given;
    }
    if (mode == Mode::None)
        return Cli::wrongUsage(err, command,
                               QStringLiteral("give one of --spam, --ham, --forget and --stats"));
    if ((mode == Mode::Spam || mode == Mode::Ham) && paths.isEmpty())
        return Cli::wrongUsage(err, command, QStringLiteral("no message file or folder given"));
    if ((mode == Mode::Forget || mode == Mode::Stats) && !paths.isEmpty())
        return Cli::wrongUsage(err, command, QStringLiteral("unexpected argument ") + paths.first());
    // The folder is created only after the command line proved good, so a wrong line leaves the
    // disk untouched.
    if (!ensureFolder(folder, err))
        return 1;

    Learner learner(folder.path());
    LearnStore &store = learner.store();
    if (mode == Mode::Forget) {
        if (!store.forget()) {
            err << store.error() << '\n';
            return 1;
        }
        out << "Forgot every learned message\n";
        return 0;
    }
    if (mode == Mode::Stats) {
        const auto counts = store.counts();
        if (!counts) {
            err << store.error() << '\n';
            return 1;
        }
        out << "spam\t" << counts->spam << "\nwanted\t" << counts->ham << "\ntokens\t" << counts->tokens
            << '\n';
        return 0;
    }

    const bool spam = mode == Mode::Spam;
    LearnStore::Trained total;
    QList<LearnStore::Message> batch;
    bool storeFailed = false;
    // Sends the pending batch and empties it. After one failure every later call does nothing, so
    // the totals cover only the batches that succeeded.
    auto flush = [&] {
        if (batch.isEmpty() || storeFailed)
            return;
        const auto result = store.train(batch, spam);
        batch.clear();
        if (!result) {
            storeFailed = true;
            return;
        }
        total.added += result->added;
        total.moved += result->moved;
        total.unchanged += result->unchanged;
    };
    const bool readOk = MailFiles::read(
        paths,
        [&](MailFiles::Message &&m) {
            // After a store failure the remaining messages are still read by MailFiles, but they
            // are no longer parsed or kept.
            if (storeFailed)
                return;
            const HeaderBlock header = HeaderBlock::fromMessage(m.bytes);
            // Only the header is parsed. Each entry pairs the message's key with its tokens.
            batch.append({HeaderTokens::messageKey(header), HeaderTokens::tokens(header)});
            if (batch.size() >= BatchSize)
                flush();
        },
        err);
    // Sends the last, partly filled batch. With 4500 messages the batches are 2000, 2000 and this
    // final 500.
    flush();
    if (storeFailed) {
        err << store.error() << '\n';
        return 1;
    }
    // With 3 new, 1 moved and 2 seen before, the line reads "Learned 6 messages as spam: 3 new, 1
    // moved from wanted, 2 learned before".
    out << "Learned " << (total.added + total.moved + total.unchanged) << " messages as "
        << (spam ? "spam" : "wanted") << ": " << total.added << " new, " << total.moved << " moved from "
        << (spam ? "wanted" : "spam") << ", " << total.unchanged << " learned before\n";
    // A file that could not be read still lets the other messages be learned, but the status is 1.
    return readOk ? 0 : 1;
}

int score(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList paths;
    bool optionsEnded = false;
    for (const QString &arg : arguments) {
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-")
            paths << arg;
        else if (arg == u"--")
            optionsEnded = true;
        else
            return Cli::wrongUsage(err, QStringLiteral("score"), QStringLiteral("unknown option ") + arg);
    }
    if (paths.isEmpty())
        return Cli::wrongUsage(err, QStringLiteral("score"),
                               QStringLiteral("no message file or folder given"));

    Learner learner(folder.path());
    // Reading only: a data folder that does not exist yet has learned nothing.
    const bool haveStore = QFileInfo::exists(learner.store().path());
    // counts() checks that an existing store can be read before any line is written, so a broken
    // store gives its error and no output.
    if (haveStore && !learner.store().counts()) {
        err << learner.store().error() << '\n';
        return 1;
    }
    int number = 0;
    bool storeFailed = false;
    const bool readOk = MailFiles::read(
        paths,
        [&](MailFiles::Message &&m) {
            QString value = QStringLiteral("-");
            // Without a store every line shows "-". After a store error the remaining lines show
            // "-" too, but each message still gets its numbered line.
            if (haveStore && !storeFailed) {
                const auto s = learner.score(HeaderBlock::fromMessage(m.bytes));
                // A missing score with an empty store error leaves "-"; only a non-empty error
                // counts as a failure.
                if (s)
                    value = Learner::formatScore(s->value, 3);
                else if (!learner.store().error().isEmpty())
                    storeFailed = true;
            }
            // The numbering counts messages across all PATHs, starting at 1.
            out << ++number << '\t' << value << '\t' << Cli::field(m.path) << '\n';
        },
        err);
    out.flush();
    if (storeFailed) {
        err << learner.store().error() << '\n';
        return 1;
    }
    return readOk ? 0 : 1;
}

} // namespace LearnCommand
