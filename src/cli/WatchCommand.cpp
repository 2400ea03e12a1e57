/*
 * Runs the watch command. It parses options as check does and refuses while the window program
 * runs on the folder. It then drives one MailboxWatch per chosen mailbox inside a local event
 * loop. Watches start one at a time, each start queued after the previous one's listed signal. A
 * stop signal stops every started watch and arms a grace timer. The loop's exit code is returned.
 */
#include "WatchCommand.h"

#include "CheckCommand.h"
#include "Cli.h"
#include "MailboxWatch.h"
#include "StopSignal.h"
#include "StoredSettings.h"
#include "core/DataFolder.h"
#include "core/Text.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <vector>

namespace WatchCommand {

namespace {

// After SIGTERM the goodbyes take seconds at most; a server that does not
// answer does not keep the program.
constexpr int StopGraceMs = 15 * 1000;

} // namespace

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    CheckCommand::Options o;
    if (const auto status = CheckCommand::parseOptions(QStringLiteral("watch"), arguments, o, err))
        return *status;
    if (Cli::windowProgramRuns(folder, err))
        return 1;

    StoredSettings settings(folder);
    SettingsStore &store = settings.store;
    GeneralOptions &options = settings.options;
    MailboxAccounts &accounts = settings.accounts;

    QList<int> targets;
    if (o.all) {
        // Under --all the targets are mailboxes 1 to 12 that are ticked for checking and have a
        // user and a server.
        for (int n = 1; n <= 12; ++n) {
            const MailboxAccount &account = accounts.account(n);
            if (account.check && !Text::isBlank(account.user) && !Text::isBlank(account.server))
                targets << n;
        }
        if (targets.isEmpty()) {
            err << "No mailbox is ticked for checking\n";
            return 1;
        }
    } else {
        targets << o.mailbox;
    }

    StopSignal signals_;
    QEventLoop loop;
    std::vector<std::unique_ptr<MailboxWatch>> watches;
    qsizetype next = 0;
    bool stopping = false;

    // Over once every mailbox has ended: by a signal, or because none could
    // be watched (any longer).
    auto settle = [&] {
        // While mailboxes are still to start and no stop is under way, the run goes on even if
        // every started watch has ended.
        if (next < targets.size() && !stopping)
            return;
        for (const auto &w : watches)
            if (!w->hasEnded())
                return;
        // 0 after a stop signal, 1 when every watch ended on its own.
        loop.exit(stopping ? 0 : 1);
    };
    // The mailboxes list one after the other, so their listings do not mix.
    std::function<void()> startNext = [&] {
        if (stopping || next >= targets.size())
            return settle();
        const int n = targets.at(next++);
        auto watch =
            std::make_unique<MailboxWatch>(folder, store, options, n, o.explain, o.remove, o.all, out, err);
        MailboxWatch *w = watch.get();
        watches.push_back(std::move(watch));
        // startNext and settle are queued with a zero timer, so they run after the emitting
        // watch's handler has returned, not inside it.
        QObject::connect(w, &MailboxWatch::listed, &loop,
                         [&] { QTimer::singleShot(0, &loop, [&] { startNext(); }); });
        QObject::connect(w, &MailboxWatch::ended, &loop, [&] { QTimer::singleShot(0, &loop, settle); });
        w->start();
    };
    QObject::connect(&signals_, &StopSignal::received, &loop, [&] {
        if (stopping)
            return;
        stopping = true;
        for (const auto &w : watches)
            w->stop();
        // The grace timer ends the loop with 0 even if some watch never reports its end.
        QTimer::singleShot(StopGraceMs, &loop, [&] { loop.exit(0); });
        settle();
    });
    QTimer::singleShot(0, &loop, [&] { startNext(); });
    const int status = loop.exec();
    out.flush();
    err.flush();
    return status;
}

} // namespace WatchCommand
