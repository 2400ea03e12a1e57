#pragma once

#include "MarkingPort.h"

#include <QObject>

class Classifier;
class MailboxAccounts;
class Messages;
class Pop3Port;
class SpamSettings;

// Puts the classifier behind the workflows' marking port. The header rules
// see the number of the mailbox being listed.
class ClassifierMarking : public QObject, public MarkingPort
{
    Q_OBJECT
public:
    ClassifierMarking(Classifier &classifier, SpamSettings &settings, const MailboxAccounts &accounts,
                      const Pop3Port &pop3, Messages &messages, QObject *parent = nullptr);

    void markRow(int row) override;
    void markAll(std::function<void()> done) override;
    void cancel() override;
    void explain(int row, std::function<void(const QStringList &lines)> done) override;
    void saveRuleTables() override;
    void refreshRuleTables() override { saveRuleTables(); }

private:
    Classifier &m_classifier;
    SpamSettings &m_settings;
    const MailboxAccounts &m_accounts;
    const Pop3Port &m_pop3;
    Messages &m_messages;
    std::function<void()> m_whenIdle;
};
