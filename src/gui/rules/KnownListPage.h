#pragma once

#include <QWidget>

class KnownSpammerList;
class Messages;
class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class SpamSettings;

// The BlackList page: "known.lst" in a list editor that is read-only until
// Edit, the list's Save and Cancel, and the count of its lines.
class KnownListPage : public QWidget
{
    Q_OBJECT
public:
    // `knownBox` is the option that switches the list on; the page shows it.
    KnownListPage(SpamSettings &settings, KnownSpammerList &known, Messages &messages, QCheckBox *knownBox,
                  QWidget *parent = nullptr);

    // Shows the list: the file, or the list as Save left it while the
    // dialog's OK has not stored it yet.
    void LoadMemoofKnownSpammers();
    void btEditClick();
    // Save takes the editor's lines into the live list; the file is written
    // at the dialog's OK (storeChanges), so its Cancel undoes them.
    void btSaveChangesClick();
    void btCancelChangesClick();
    // Save; false (and said) when a line is not an address or a domain: the
    // list stays in the editor.
    bool takeEdits();
    // Writes the list Save took; false after an error box.
    bool storeChanges();
    // Forgets what Save took: the list is the file's again.
    void dropChanges();
    // The list is being edited: its Save and Cancel are enabled.
    bool isEditing() const;
    int lineCount() const;
    void showCount(int count);

Q_SIGNALS:
    // The list's lines may have changed.
    void countsChanged();

private:
    void setKnownEditMode(bool on);
    QPushButton *button(const QString &name, const QString &caption, void (KnownListPage::*slot)());

    SpamSettings &m_settings;
    KnownSpammerList &m_known;
    Messages &m_messages;
    QTextEdit *memo1;
    QPushButton *btEdit, *btSaveChanges, *btCancelChanges;
    QLabel *pnlSorting;
    QLabel *lblSpamCount;
    bool m_unstored = false; // Save took lines the file does not have yet
};
