#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>

class ActivityLog;
class AlarmPlayer;
class AutomaticCheck;
class CaresResolver;
class Classifier;
class ListRuleCommands;
class ClassifierMarking;
class DesktopNotifier;
class DomainCheck;
class MailboxController;
class MainWindowUi;
class MessageViews;
class MailboxClients;
class TfrmRetrieving;
class VexiloProgram;
class ViewHeaderUi;

// The mailbox work of the window program: the mail clients, the classifier,
// the activity log and the workflows, plugged into the main window's
// commands.
class MailboxSession : public QObject
{
    Q_OBJECT
public:
    explicit MailboxSession(VexiloProgram &program, QObject *parent = nullptr);
    ~MailboxSession() override;

    MailboxController &controller() { return *m_controller; }
    Classifier &classifier() { return *m_classifier; }
    ActivityLog &log() { return *m_log; }
    MailboxClients &clients() { return *m_clients; }
    TfrmRetrieving &progress() { return *m_progress; }
    MessageViews &views() { return *m_views; }
    // On the way out: a kept session says goodbye (a few seconds at most),
    // then `then` runs.
    void closeKeptSession(std::function<void()> then);
    AutomaticCheck &automatic() { return *m_automatic; }
    // The folders of IMAP mailbox `number` its last good check found, for
    // the account's details to offer; empty before.
    QStringList folderChoices(int number) const { return m_folderChoices.value(number); }

private:
    void plugCommands();
    void plugRuleCommands();
    void plugAutomaticCheck();
    void playAlarm(bool on);
    void showMailbox(int mailbox);
    void useDnsServer();
    void autoMark();
    bool startMailProgram();
    void viewLog();

    VexiloProgram &m_program;
    std::unique_ptr<MailboxClients> m_clients;
    std::unique_ptr<CaresResolver> m_resolver;
    QString m_dnsServer;
    std::unique_ptr<DomainCheck> m_domains;
    std::unique_ptr<Classifier> m_classifier;
    std::unique_ptr<ClassifierMarking> m_marking;
    std::unique_ptr<ActivityLog> m_log;
    TfrmRetrieving *m_progress;
    std::unique_ptr<MainWindowUi> m_ui;
    std::unique_ptr<MailboxController> m_controller;
    std::unique_ptr<ViewHeaderUi> m_viewUi;
    std::unique_ptr<MessageViews> m_views;
    std::unique_ptr<ListRuleCommands> m_ruleCommands;
    std::unique_ptr<AutomaticCheck> m_automatic;
    std::unique_ptr<DesktopNotifier> m_notifier;
    AlarmPlayer *m_alarm;
    QHash<int, QStringList> m_folderChoices;
};
