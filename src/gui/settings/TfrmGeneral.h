#pragma once

#include "GeneralPage.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <vector>

class GeneralActivityLogPage;
class GeneralAutomaticPage;
class GeneralMailboxesPage;
class GeneralMailProgramPage;
class GeneralStartUpPage;
class QTabWidget;

// The general settings dialog: the twelve mailbox accounts and the general
// options, one page each. Its controls show the live models and write every
// edit into them at once; OK validates and saves, Cancel (and Escape) goes
// back to the stored values, and the close box leaves the edits in memory.
class TfrmGeneral : public QDialog
{
    Q_OBJECT
public:
    using Context = GeneralDialogContext;

    explicit TfrmGeneral(const Context &context, QWidget *parent = nullptr);
    ~TfrmGeneral() override;

    // Tests fix the date the log naming rule uses.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    static constexpr int PageMailboxes = 0;

    GeneralMailboxesPage *mailboxesPage() const { return m_mailboxes; }
    GeneralAutomaticPage *automaticPage() const { return m_automatic; }
    GeneralActivityLogPage *activityLogPage() const { return m_activityLog; }
    GeneralMailProgramPage *mailProgramPage() const { return m_mailProgram; }

public Q_SLOTS:
    void btOKClick();
    void btCancelClick();
    void btHelpClick();
    // The close box: keeps the edits in memory.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addPage(GeneralPage *page, const QString &title);
    void watchFocus(QWidget *field);
    void watchEdits();

    // Models into the controls, and the controls into the models.
    void loadControls();
    void storeControls();
    void showAccountError(const AccountError &error);

    Context m_ctx;
    GeneralSettingsFlow m_flow;
    std::function<QDate()> m_today;
    bool m_loading = false;
    bool m_storing = false;

    QTabWidget *m_pages = nullptr;
    std::vector<GeneralPage *> m_pageList;
    GeneralMailboxesPage *m_mailboxes = nullptr;
    GeneralAutomaticPage *m_automatic = nullptr;
    GeneralStartUpPage *m_startUp = nullptr;
    GeneralActivityLogPage *m_activityLog = nullptr;
    GeneralMailProgramPage *m_mailProgram = nullptr;
};
