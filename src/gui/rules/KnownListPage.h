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

    void LoadMemoofKnownSpammers();
    void btEditClick();
    void btSaveChangesClick();
    void btCancelChangesClick();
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
};
