/*
 * Forwards marking requests to the classifier, first pointing it at the mailbox whose server and
 * user the port holds. Marking everything may finish later, so its callback is kept until the
 * classifier reports idle.
 */
#include "ClassifierMarking.h"

#include "Pop3Port.h"
#include "classify/Classifier.h"
#include "classify/DomainCheck.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"
#include "settings/MailboxAccounts.h"

ClassifierMarking::ClassifierMarking(Classifier &classifier, SpamSettings &settings,
                                     const MailboxAccounts &accounts, const Pop3Port &pop3,
                                     Messages &messages, QObject *parent)
    : QObject(parent), m_classifier(classifier), m_settings(settings), m_accounts(accounts), m_pop3(pop3),
      m_messages(messages)
{
    connect(&m_classifier, &Classifier::idle, this, [this] {
        // The callback is taken out before it runs, so it fires only once and may itself store a
        // new one.
        if (m_whenIdle)
            std::exchange(m_whenIdle, nullptr)();
    });
}

void ClassifierMarking::markRow(int row)
{
    m_classifier.setMailboxNumber(m_accounts.serverToIndex(m_pop3.server(), m_pop3.user()));
    m_classifier.MarkForDeletion(row);
}

void ClassifierMarking::markAll(std::function<void()> done)
{
    m_classifier.MarkForDeletion(-1);
    // A classifier that is already done calls done right here, without waiting for an idle signal.
    if (!m_classifier.isBusy()) {
        done();
        return;
    }
    m_whenIdle = std::move(done);
}

void ClassifierMarking::cancel()
{
    // The stored callback is dropped before cancelling, so an idle signal caused by the cancel
    // does not run it.
    m_whenIdle = nullptr;
    m_classifier.cancel();
}

void ClassifierMarking::explain(int row, std::function<void(const QStringList &lines)> done)
{
    m_classifier.setMailboxNumber(m_accounts.serverToIndex(m_pop3.server(), m_pop3.user()));
    m_classifier.Why1Click(row, std::move(done));
}

void ClassifierMarking::saveRuleTables()
{
    const QString error = m_settings.synchronize();
    if (!error.isEmpty())
        m_messages.error(error);
}
