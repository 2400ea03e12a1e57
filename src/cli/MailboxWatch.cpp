/*
 * Runs the watch of one mailbox as phases over a CheckSession. start lists the mailbox, onChecked
 * may move its marked mail, and startIdler then takes the mailbox's lock and opens an ImapIdler.
 * Each arrival runs screen, which gives up the lock for a fresh check; onScreened prints only the
 * rows above the highest UID printed so far, may move them, and goes back to watching. The
 * session's done signal is routed by m_phase, so m_phase is set before each check or remove. Text
 * is gathered in m_o and m_e and sent on by flush.
 */
#include "MailboxWatch.h"

#include "CheckCommand.h"
#include "core/DataFolder.h"
#include "core/FileLock.h"
#include "imap/ImapIdler.h"

MailboxWatch::MailboxWatch(const DataFolder &folder, SettingsStore &store, GeneralOptions &options, int n,
                           bool explain, bool remove, bool prefixed, QTextStream &out, QTextStream &err)
    : m_folder(folder), m_n(n), m_remove(remove), m_prefixed(prefixed), m_out(out), m_err(err),
      m_session(std::make_unique<CheckSession>(folder, store, options, n, explain))
{
    // The lock, the prefixes and the mailbox messages use this number, not the 0 that was given.
    m_n = m_session->mailbox(); // the preferred one for 0
    // m_announced tells onRemoved and onScreened whether the deletion already printed its count.
    connect(m_session.get(), &CheckSession::deleted, this, [this](int count) {
        m_announced = true;
        // An arrival left in place (read, or put back before) is no news.
        if (m_phase == Phase::RemovingArrivals && count == 0)
            return;
        if (const QString note = m_session->deletionNote(); !note.isEmpty())
            m_e << note << '\n';
        m_o << m_session->deletedLine(count) << '\n';
        flush();
    });
    // closed answers the close that finish asks for; calling finish again lets the run end.
    connect(m_session.get(), &CheckSession::closed, this, [this] {
        m_closed = true;
        finish();
    });
    connect(m_session.get(), &CheckSession::done, this, [this](CheckSession::Result result) {
        switch (m_phase) {
        case Phase::Listing:
            return onChecked(result);
        case Phase::Removing:
            return onRemoved(result);
        case Phase::Screening:
            return onScreened(result);
        case Phase::RemovingArrivals:
            return onArrivalsRemoved(result);
        case Phase::Watching:
            return;
        }
    });
}

MailboxWatch::~MailboxWatch() = default;

void MailboxWatch::start()
{
    // A true result from prepare ends the run before anything is listed, once what it wrote to m_e
    // has been flushed.
    if (m_session->prepare(m_e)) {
        flush();
        return finish();
    }
    if (m_session->account().protocol != MailboxAccount::Protocol::Imap) {
        m_e << "A POP3 mailbox cannot be watched for new mail: only IMAP mailboxes can\n";
        flush();
        return finish();
    }
    // Set before check, so that done reaches onChecked.
    m_phase = Phase::Listing;
    m_session->check();
}

void MailboxWatch::stop()
{
    if (m_stopping || m_ended)
        return;
    m_stopping = true;
    if (m_idler && !m_idler->isStopped())
        m_idler->stop(); // LOGOUT, then stopped()
    finish();
}

// ---- the listing --------------------------------------------------------

void MailboxWatch::onChecked(CheckSession::Result result)
{
    if (result == CheckSession::Result::Skipped) {
        m_session->flushMessages(m_e);
        flush();
        return finish();
    }
    m_session->printList(m_o, m_e);
    // A true result from flushMessages counts as a failure, just like a result other than Ok.
    const bool failed = m_session->flushMessages(m_e) || result != CheckSession::Result::Ok;
    // Arrivals are numbered on from here: after a listing of 5 rows, the first new row is printed
    // as 6.
    m_printed = m_session->list().count();
    m_seenUid = highestUid();
    flush();
    // A stop asked for during the listing ends the run here rather than starting to watch.
    if (failed || m_stopping)
        return finish();
    if (!m_remove)
        return startIdler();
    m_phase = Phase::Removing;
    m_announced = false;
    m_session->remove();
}

void MailboxWatch::onRemoved(CheckSession::Result result)
{
    if (result == CheckSession::Result::Skipped) {
        m_session->flushMessages(m_e);
        flush();
        return finish();
    }
    const bool ok = result == CheckSession::Result::Ok;
    // With no deletion announced, the zero count is printed here; an announced deletion changed
    // the list, so the list is printed again and renumbers m_printed.
    if (!m_announced && ok) {
        m_o << m_session->deletedLine(0) << '\n';
    } else if (m_announced) {
        m_session->printList(m_o, m_e);
        m_printed = m_session->list().count();
    }
    // qMax keeps m_seenUid from going down when the removal shortens the list.
    m_seenUid = qMax(m_seenUid, highestUid());
    const bool failed = m_session->flushMessages(m_e) || !ok;
    flush();
    if (failed || m_stopping)
        return finish();
    startIdler();
}

// ---- watching -------------------------------------------------------------

void MailboxWatch::startIdler()
{
    // listed is emitted before the lock is tried, so it comes even when the watch then ends at
    // once.
    Q_EMIT listed();
    // The lock is only tried, never waited for, so a mailbox already held elsewhere ends the
    // watch.
    if (!takeLock()) {
        m_e << QStringLiteral("Mailbox %1 is being checked by another Vexilo").arg(m_n) << '\n';
        flush();
        return finish();
    }
    m_phase = Phase::Watching;
    m_idler = std::make_unique<ImapIdler>();
    m_idler->useAccountOf(m_session->imap());
    // Copied for the handlers below, which run long after this call.
    const QString user = m_session->account().user;
    const QString server = m_session->account().server;
    connect(m_idler.get(), &ImapIdler::watching, this, [this] {
        m_watching = true;
        Q_EMIT watching();
    });
    connect(m_idler.get(), &ImapIdler::arrived, this, [this] {
        m_pending = true;
        screen();
    });
    connect(m_idler.get(), &ImapIdler::dropped, this, [this, user, server](const QString &reason) {
        m_session->log().writeError(QStringLiteral("New mail is not watched: %1; trying again").arg(reason),
                                    user, server);
        m_e << "The connection that watches for new mail dropped: " << reason << "; trying again\n";
        flush();
    });
    connect(m_idler.get(), &ImapIdler::restored, this, [this, user, server] {
        m_session->log().writeNote(QStringLiteral("New mail is watched again"), user, server);
        m_e << "New mail is watched again\n";
        flush();
    });
    connect(m_idler.get(), &ImapIdler::unavailable, this, [this](const QString &reason) {
        m_e << reason << '\n';
        flush();
        finish();
    });
    connect(m_idler.get(), &ImapIdler::stopped, this, &MailboxWatch::finish);
    // An empty listing says nothing of the folder's older mail: watching
    // starts from the folder's next UID then.
    m_idler->start(m_session->imap().uidValidity(), m_seenUid, m_seenUid == 0);
}

void MailboxWatch::screen()
{
    if (m_stopping || m_phase != Phase::Watching)
        return; // the arrivals are screened when the run under way is over
    // Cleared before the check, so an arrival during this check sets it again and is screened
    // afterwards in onArrivalsRemoved.
    m_pending = false;
    m_phase = Phase::Screening;
    // The check takes the mailbox's lock for the moment it runs.
    m_lock.reset();
    m_session->check();
}

void MailboxWatch::onScreened(CheckSession::Result result)
{
    // The result is not checked here: onArrivalsRemoved tries again while m_lock is empty.
    takeLock();
    // When the check fails, from stays at the row count, so no row is printed or looked at for
    // removal.
    int from = m_session->list().count();
    if (result == CheckSession::Result::Ok) {
        // With m_seenUid 120 and row UIDs 100, 120, 121, 125, from is 2: rows 2 and 3 are printed
        // as m_printed+1 and m_printed+2, and m_seenUid becomes 125.
        from = firstRowAbove(m_seenUid);
        const int count = m_session->list().count();
        if (from < count) {
            m_session->printList(m_o, m_e, from, m_printed + 1);
            m_printed += count - from;
            m_seenUid = qMax(m_seenUid, highestUid(from));
        }
    }
    m_session->flushMessages(m_e);
    flush();
    bool marked = false;
    // Only the rows from `from` onward are looked at; a single row with mark 0 or 2 is enough to
    // run a removal.
    for (int i = from; i < m_session->list().count(); ++i)
        marked = marked || m_session->list().row(i).mark == 0 || m_session->list().row(i).mark == 2;
    if (result == CheckSession::Result::Ok && m_remove && marked && !m_stopping) {
        m_phase = Phase::RemovingArrivals;
        m_announced = false;
        // The removal, like the check, needs the lock for the moment it runs.
        m_lock.reset();
        m_session->remove();
        return;
    }
    // With nothing to move, control takes the same way back to watching.
    onArrivalsRemoved(CheckSession::Result::Ok);
}

void MailboxWatch::onArrivalsRemoved(CheckSession::Result)
{
    // This takes the lock back after a removal, or after onScreened could not take it.
    if (!m_lock)
        takeLock();
    m_session->flushMessages(m_e);
    flush();
    m_phase = Phase::Watching;
    if (m_stopping)
        return finish();
    if (m_pending)
        screen();
}

// ---- helpers --------------------------------------------------------------

// Over once the watching session, a check under way and the check's kept
// session have all ended; each comes back here when it does.
void MailboxWatch::finish()
{
    // Each of the idler's stop, the end of a check and the close calls back here, and each call
    // returns early until all of them are over.
    if (m_ended || (m_idler && !m_idler->isStopped()) || m_session->isBusy())
        return;
    if (!m_closed) {
        // std::exchange makes sure close is asked for only once, however often finish runs before
        // closed arrives.
        if (!std::exchange(m_closing, true))
            m_session->close();
        return;
    }
    m_ended = true;
    m_watching = false;
    m_lock.reset();
    // In these phases startIdler never ran, so listed has not been emitted yet.
    if (m_phase == Phase::Listing || m_phase == Phase::Removing)
        Q_EMIT listed();
    Q_EMIT ended();
}

bool MailboxWatch::takeLock()
{
    auto lock = std::make_unique<FileLock>(FileLock::mailboxLock(m_folder.path(), m_n), FileLock::Mode::Try);
    if (!lock->isLocked())
        return false;
    m_lock = std::move(lock);
    return true;
}

void MailboxWatch::flush()
{
    m_o.flush();
    m_e.flush();
    if (!m_outText.isEmpty()) {
        // Emptying the buffer keeps a later flush from sending the same text twice.
        const QString text = std::exchange(m_outText, {});
        // For mailbox 3, each output line is led by "3\t" and each error line by "Mailbox 3: ".
        m_out << (m_prefixed ? CheckCommand::prefixLines(text, QString::number(m_n) + QLatin1Char('\t'))
                             : text);
        m_out.flush();
    }
    if (!m_errText.isEmpty()) {
        const QString text = std::exchange(m_errText, {});
        m_err << (m_prefixed ? CheckCommand::prefixLines(text, QStringLiteral("Mailbox %1: ").arg(m_n))
                             : text);
        m_err.flush();
    }
}

quint32 MailboxWatch::highestUid(int from) const
{
    quint32 highest = 0;
    // A negative from counts as 0; a UID that does not parse as a number counts as 0.
    for (int i = qMax(0, from); i < m_session->list().count(); ++i)
        highest = qMax(highest, m_session->uid(i).toUInt());
    return highest;
}

int MailboxWatch::firstRowAbove(quint32 uid) const
{
    const int count = m_session->list().count();
    for (int i = 0; i < count; ++i)
        if (m_session->uid(i).toUInt() > uid)
            return i;
    // When no row is above uid, the row count makes the range printed by onScreened empty.
    return count;
}
