#pragma once

#include <QDialog>
#include <QHash>

#include <functional>

class KnownListPage;
class KnownSpammerList;
class Learner;
class LearningPage;
class MailboxAccounts;
class Messages;
class QLabel;
class QPrinter;
class QPushButton;
class QTabWidget;
class QWidget;
class RuleGridView;
class SettingsStore;
class SpamOptionPages;
class SpamSettings;

// The spam settings dialog: the four rule tables, the size limits, the
// white-list-only mode, the known-spammer list and the two checks with their
// counters. It edits the live models, so an edit takes effect at once; OK
// saves, Cancel reloads from disk, the close box keeps the edits in memory.
class TfrmOptionsMain : public QDialog
{
    Q_OBJECT
public:
    struct Context
    {
        SpamSettings &settings;
        KnownSpammerList &known;
        const MailboxAccounts &accounts;
        SettingsStore &store;
        Messages &messages;
        std::function<void(const QString &topic)> showHelp = {};
        // The learned score for its page; none: the page shows no counts.
        Learner *learner = nullptr;
    };
    // Asks where to print; false when the user cancels. Tests print to a file.
    using PrinterChooser = std::function<bool(QPrinter &)>;

    explicit TfrmOptionsMain(const Context &context, QWidget *parent = nullptr);

    void setPrinterChooser(PrinterChooser chooser) { m_choosePrinter = std::move(chooser); }
    // Written when the program ends.
    void storeColumnWidths();

public Q_SLOTS:
    void btOKClick();
    void btCancelClick();
    void btHelpClick();
    void btUpSubjectClick();
    void btDownSubjectClick();
    void btPrintSubjectClick();
    void btPrintHeaderClick();
    void btPrintFromClick();
    void btPrintExceptClick();
    void btAddSubjectClick();
    void btEditSubjectClick();
    void btDelSubjectClick();
    void btAddHeaderClick();
    void btEditHeaderClick();
    void btDeleteHeaderClick();
    void btAddFromClick();
    void btEditFromClick();
    void btDelFromClick();
    void btAddExceptClick();
    void btEditExceptClick();
    void btDelExceptClick();
    void btImportClick();
    void btImportExceptionsClick();
    void btAsciiClick();
    void btClearClick();
    void btAsciiResetClick();
    void btEditClick();
    void btSaveChangesClick();
    void btCancelChangesClick();
    void cbSmallerClick();
    void cbLargerClick();
    void cbValidClick();
    void cbAsciiClick();
    void updateCounts();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeRulePage(RuleGridView *grid, const QString &line, const QList<QPushButton *> &buttons,
                          const QString &up, const QString &down, QLabel *count, const QString &caption,
                          QWidget *extra = nullptr);
    QPushButton *button(const QString &name, const QString &caption, void (TfrmOptionsMain::*slot)());

    void FormCreate();
    void FormShow();
    void reportError(const QString &text);

    void insertRule(RuleGridView *grid);
    void editRule(RuleGridView *grid);
    void deleteRule(RuleGridView *grid);
    void moveRule(int delta);
    void printGrid(RuleGridView *grid);
    void importInto(RuleGridView *grid, const QString &title);

    Context m_ctx;
    PrinterChooser m_choosePrinter;
    QHash<QObject *, RuleGridView *> m_gridOfButton;

    QTabWidget *PageControl1;
    RuleGridView *gridSubject, *gridHeader, *gridFrom, *gridExcept;
    QLabel *lblSubjectCount, *lblHeaderCount, *lblFromCount, *lblExceptCount;
    SpamOptionPages *m_options;
    KnownListPage *m_knownPage;
};
