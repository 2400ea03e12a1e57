#pragma once

#include "mailbox/KeptMail.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QUrl>

#include <functional>

class Messages;
class MessageViewUi;
class PutBackFlow;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;
class SpamSettings;

// The kept deleted messages as a table: the message list's columns, then the
// mailbox and the time of deletion.
class KeptMailModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Subject, Sender, RealName, Size, Date, Mailbox, Deleted, ColumnCount };
    static constexpr int IdRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;
    void setMessages(QList<KeptMessage> messages);
    const QList<KeptMessage> &messages() const { return m_messages; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<KeptMessage> m_messages;
};

// "Deleted e-mail": the messages kept when they were deleted on the server,
// newest first, searchable by sender and subject. The selected one can be
// read (its From, To, Date and Subject above its text), saved as a file,
// opened in the e-mail program, its sender accepted from now on, put back
// into the IMAP folder it left, or deleted for good.
class TfrmDeletedMail : public QDialog
{
    Q_OBJECT
public:
    struct Parts
    {
        KeptMail &kept;
        SpamSettings &settings; // the white list for "Always accept this sender"
        Messages &messages;
        MessageViewUi &view;
        int keepDays = KeptMail::DefaultDays;
        // Opens a file with the desktop's handler (tests replace it).
        std::function<bool(const QUrl &)> openUrl;
        // The desktop's program for saved messages (message/rfc822): empty
        // when it names none, nothing when it cannot say. Tests replace it;
        // empty: UserEnvironment::defaultHandler.
        std::function<std::optional<QString>()> messageHandler = {};
        // Puts a message that left an IMAP folder back there; none: the
        // window cannot.
        PutBackFlow *putBack = nullptr;
    };

    static const QString NoMailProgramText;

    explicit TfrmDeletedMail(const Parts &parts, QWidget *parent = nullptr);

    // Reads the kept mail again.
    void reload();
    // Lists the kept messages and counts their space.
    void showKept();
    // The id of the selected message, or 0.
    qint64 selectedId() const;
    void selectId(qint64 id);

    QLabel *lblHelp;
    QLabel *lblProblem;
    QLineEdit *edSearch;
    QTreeView *lvDeleted;
    QPushButton *btView;
    QPushButton *btSaveAs;
    QPushButton *btOpen;
    QPushButton *btAccept;
    QPushButton *btPutBack;
    QPushButton *btDeleteForGood;
    QPushButton *btClose;
    QLabel *lblStatus;

public Q_SLOTS:
    void btViewClick();
    void btSaveAsClick();
    void btOpenClick();
    void btAcceptClick();
    void btPutBackClick();
    void btDeleteForGoodClick();

private:
    std::optional<KeptMessage> selected() const;
    std::optional<QByteArray> selectedBytes(KeptMessage *message);
    void updateButtons();
    bool acceptSender(const QString &sender);
    void putBackFinished(bool ok, const QString &text, const QString &note, const QString &sender);

    Parts m_p;
    KeptMailModel *m_model;
    // The space the kept mail takes, counted when the list is read: the
    // buttons follow every selection and keystroke of the search.
    QString m_spaceText;
    QSortFilterProxyModel *m_filter;
    bool m_puttingBack = false;
};
