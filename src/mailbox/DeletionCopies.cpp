#include "DeletionCopies.h"

#include "KeptMail.h"
#include "KeptMailWriter.h"
#include "Pop3Port.h"
#include "activity/ActivityLog.h"
#include "core/Messages.h"
#include "mail/MessageList.h"
#include "settings/GeneralOptions.h"

DeletionCopies::DeletionCopies(const Parts &parts)
    : m_p(parts), m_writer(parts.kept ? std::make_unique<KeptMailWriter>(*parts.kept) : nullptr)
{}

DeletionCopies::~DeletionCopies() = default;

void DeletionCopies::start(int mailbox)
{
    m_mailbox = mailbox;
    m_keptIds.clear();
    m_keptItems.clear();
    m_notKept.clear();
    m_quitSent = false;
    if (m_p.kept && m_p.options.values().keepDeletedDays > 0)
        m_p.pop3.setKeeper(
            [this](const QList<Pop3Copy> &copies, const Pop3KeptDone &done) { keep(copies, done); });
    else
        m_p.pop3.setKeeper({});
}

void DeletionCopies::keep(const QList<Pop3Copy> &copies, const Pop3KeptDone &done)
{
    // The rows are read here, on the client's thread; only the writing
    // leaves it.
    QStringList problems(copies.size());
    QList<KeptCopy> batch;
    QList<qsizetype> from; // where each of the batch came from
    QList<int> rows;       // and its row
    for (qsizetype k = 0; k < copies.size(); ++k) {
        const int i = copies[k].item;
        if (i < 0 || i >= m_p.list.count()) {
            problems[k] = QStringLiteral("the message is not listed");
            continue;
        }
        const MessageRow &row = m_p.list.row(i);
        KeptMessage entry;
        entry.mailbox = m_mailbox;
        entry.server = m_p.pop3.server();
        entry.user = m_p.pop3.user();
        entry.uidl = QString::fromLatin1(m_p.pop3.uidl(i));
        entry.size = row.size;
        entry.sender = row.sender;
        entry.realName = row.realName;
        entry.date = row.dateText;
        entry.subject = row.subject;
        entry.origin = m_p.pop3.keptOrigin(i);
        batch.append({entry, copies[k].message});
        from << k;
        rows << i;
    }
    m_writer->keep(batch, [this, problems, from, rows, done](const QList<KeptCopy> &kept,
                                                             const QStringList &keptProblems) mutable {
        for (qsizetype b = 0; b < kept.size(); ++b) {
            const bool safe = b < keptProblems.size() && keptProblems[b].isEmpty();
            problems[from[b]] =
                safe ? QString() : keptProblems.value(b, QStringLiteral("the copy was not made"));
            if (safe) {
                m_keptIds << kept[b].entry.id;
                m_keptItems.insert(kept[b].entry.id, rows[b]);
            }
        }
        done(problems);
    });
}

void DeletionCopies::settle()
{
    // A batch still being written when the run ended: its copies count as
    // kept by this run.
    if (m_writer)
        m_keptIds << m_writer->settle();
}

void DeletionCopies::runFailed()
{
    m_p.pop3.setKeeper({});
    settle();
    // The session ended before QUIT, so the server removed nothing: the
    // copies of this run would list messages that are still waiting.
    if (m_p.kept && !m_quitSent && !m_keptIds.isEmpty())
        m_p.kept->remove(m_keptIds);
    m_keptIds.clear();
    m_keptItems.clear();
    m_notKept.clear();
    purge();
}

void DeletionCopies::runCommitted()
{
    m_p.pop3.setKeeper({});
    settle();
    recordOrigins();
    m_keptIds.clear();
    m_keptItems.clear();
    reportNotKept();
    purge();
}

// A message moved to Junk is found there again by the UID the move was
// answered with, which is known only now.
void DeletionCopies::recordOrigins()
{
    if (!m_p.kept)
        return;
    QHash<qint64, KeptOrigin> origins;
    for (auto it = m_keptItems.cbegin(); it != m_keptItems.cend(); ++it)
        if (const auto origin = m_p.pop3.keptOrigin(it.value()))
            origins.insert(it.key(), *origin);
    if (const QString error = m_p.kept->setOrigins(origins); !error.isEmpty())
        m_p.log.writeError(QStringLiteral("Where the moved messages went was not recorded with their copies "
                                          "(%1); putting them back finds them by their Message-ID")
                               .arg(error),
                           m_p.pop3.user(), m_p.pop3.server());
}

void DeletionCopies::reportNotKept()
{
    if (m_notKept.isEmpty())
        return;
    QStringList lines;
    for (const auto &[i, reason] : std::as_const(m_notKept)) {
        const MessageRow &r = m_p.list.row(i);
        m_p.log.writeError(
            QStringLiteral("Message %1 \"%2\" from %3 was not deleted: no copy could be kept (%4)")
                .arg(i + 1)
                .arg(r.subject, r.sender, reason),
            m_p.pop3.user(), m_p.pop3.server());
        lines << QStringLiteral("\"%1\" from %2: %3").arg(r.subject, r.sender, reason);
    }
    m_p.messages.warning(
        QStringLiteral(
            "%1 marked message(s) were left on the server, because no copy of them could be kept:\n\n%2")
            .arg(m_notKept.size())
            .arg(lines.join(u'\n')));
    m_notKept.clear();
}

void DeletionCopies::purge()
{
    const int days = m_p.options.values().keepDeletedDays;
    // With keeping off, mail kept earlier stays until the user removes it.
    if (m_p.kept && days > 0)
        m_p.kept->purgeOlderThan(days);
}
