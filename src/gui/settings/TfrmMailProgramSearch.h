#pragma once

#include <QDialog>
#include <QString>

class Messages;
class QListWidget;

// "Search for mail program": the user names a mail program, which is then
// searched for where programs are installed (the whole disk on request), or
// picks any program file ("Other").
class TfrmMailProgramSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMailProgramSearch(Messages &messages, QWidget *parent = nullptr);

    // The chosen command line; empty until a search or the file dialog gave
    // one.
    QString chosenProgram() const { return m_result; }
    // Where the file search looks: the usual program folders of the user's
    // environment unless a test names one folder.
    void setSearchFolder(const QString &folder) { m_searchFolder = folder; }

public Q_SLOTS:
    void btOKClick();
    void lbWhichDblClick();

private:
    void search();

    Messages &m_messages;
    QString m_result;
    QString m_searchFolder;
    QListWidget *lbWhich;
};
