#pragma once

#include "settings/TFileIterator.h"

#include <QDialog>
#include <QMutex>
#include <QString>

#include <optional>

class Messages;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTimer;

// "File Search": walks the disks from a start folder for every file of one
// name, lists the copies as they are found and lets the user pick one. The
// walk runs on a worker thread, so the window and its Cancel button stay
// live; closing the window while it runs stops the walk first.
class TfrmFileSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFileSearch(Messages &messages, QWidget *parent = nullptr);
    ~TfrmFileSearch() override;

    void setStartFolder(const QString &folder);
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

    Messages &m_messages;
    TFileIterator *FileIterator1;
    QString m_startFolder = QStringLiteral("/");
    QString m_fileName = QStringLiteral("foo");
    int m_count = 0;
    QString m_result;
    bool m_started = false;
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
    QListWidget *lbFiles;
    QLabel *lblStatus;
};
