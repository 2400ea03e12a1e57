#pragma once

#include "settings/TFileIterator.h"

#include <QDialog>
#include <QMutex>
#include <QString>

#include <optional>

class Messages;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTimer;

// "File Search": walks the places it is given (the usual program folders, or
// one start folder) for every file of one name, lists the copies as they are
// found and lets the user pick one; the whole disk is walked only when the
// user ticks "Search the whole disk". The place being walked is shown as the
// walk goes. The walk runs on a worker thread, so the window and its Cancel
// button stay live; closing the window while it runs stops the walk first.
class TfrmFileSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFileSearch(Messages &messages, QWidget *parent = nullptr);
    ~TfrmFileSearch() override;

    // One folder to walk.
    void setStartFolder(const QString &folder);
    // Several folders, walked in turn, and how the window names them.
    void setPlaces(const QStringList &folders, const QString &description);
    QStringList places() const { return m_places; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    int count() const { return m_count; }
    // The chosen path; empty when none was chosen.
    QString chosenFile() const { return m_result; }
    TFileIterator *iterator() const { return FileIterator1; }

public Q_SLOTS:
    void btStartClick();
    void btCancelClick();
    void btCloseClick();
    void btSourceClick();
    void lblFileNameClick();
    // Waits for a running walk to stop before the window closes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FileIterator1Activate();
    void FileIterator1AddFile(const QString &fileName, const TFileInfo &info);
    void FileIterator1Terminate();
    void lbFilesDblClick(QListWidgetItem *item);
    void UpdateButtons();
    void showSource();
    void showFolderBeingWalked();
    void FileIterator1RootFolder(const QString &folder);
    bool wholeDisk() const;

    Messages &m_messages;
    TFileIterator *FileIterator1;
    QStringList m_places{QStringLiteral("/")};
    QString m_placesDescription = QStringLiteral("/");
    QStringList m_walking; // the places of the walk under way
    QString m_fileName = QStringLiteral("foo");
    int m_count = 0;
    QString m_result;
    bool m_started = false;
    bool m_stopped = false;       // the user stopped the walk under way
    std::optional<int> m_closing; // the result to close with once the walk ended

    // The folder the walker is in, written by its thread, shown by a timer.
    QMutex m_folderLock;
    QString m_folder;
    QTimer *m_folderTimer;

    QLabel *lblFileName;
    QProgressBar *Animate1;
    QPushButton *btStart;
    QPushButton *btCancel;
    QPushButton *btClose;
    QPushButton *btSource;
    QCheckBox *cbWholeDisk;
    QLabel *lblPlace;
    QListWidget *lbFiles;
    QLabel *lblStatus;
};
