#include "DeletionCopies.h"

#include "KeptMail.h"
#include "Pop3Port.h"
#include "activity/ActivityLog.h"
#include "core/Messages.h"
#include "mail/MessageList.h"
#include "settings/GeneralOptions.h"

DeletionCopies::DeletionCopies(const Parts &parts) : m_p(parts) {}

void DeletionCopies::start(int mailbox)
{
    m_mailbox = mailbox;
    m_keptIds.clear();
    m_notKept.clear();
    m_quitSent = false;
    if (m_p.kept && m_p.options.values().keepDeletedDays > 0)
        m_p.pop3.setKeeper([this](int i, const QByteArray &message) { return keep(i, message); });
    else
        m_p.pop3.setKeeper({});
}

QString DeletionCopies::keep(int i, const QByteArray &message)
{
    if (i < 0 || i >= m_p.list.count())
        return QStringLiteral("the message is not listed");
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
    const QString problem = m_p.kept->keep(entry, message);
    if (problem.isEmpty())
        m_keptIds << entry.id;
    return problem;
}

void DeletionCopies::runFailed()
{
    m_p.pop3.setKeeper({});
    // The session ended before QUIT, so the server removed nothing: the
    // copies of this run would list messages that are still waiting.
    if (m_p.kept && !m_quitSent && !m_keptIds.isEmpty())
        m_p.kept->remove(m_keptIds);
    m_keptIds.clear();
    m_notKept.clear();
    purge();
}

void DeletionCopies::runCommitted()
{
    m_p.pop3.setKeeper({});
    m_keptIds.clear();
    reportNotKept();
    purge();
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
