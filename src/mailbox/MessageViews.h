#pragma once

#include "MessageViewUi.h"
#include "Pop3Port.h"

#include <QList>
#include <QObject>
#include <QString>

class MailboxController;
class MailboxUi;
class MarkingPort;
class MessageList;
class Messages;

// The commands that show a message without leaving the list: its headers as
// the last check stored them, its body downloaded on request, and the
// reasons for its mark. The body is fetched through the POP3 client, which
// first verifies that the number still holds the listed message; it is saved
// as "msg_<row>.eml" in the data folder, readable by the user only, and
// shown as plain text.
class MessageViews : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        MessageList &list;
        Messages &messages;
        Pop3Port &pop3;
        MarkingPort &marking;
        MailboxUi &ui;
        MessageViewUi &view;
        MailboxController &controller; // the no-selection message, and whether a check or deletion runs
        QString messageDirectory;
    };

    // Above this many bytes the user is asked before a download.
    static constexpr qint64 LargeMessage = 50000;

    explicit MessageViews(const Parts &parts, QObject *parent = nullptr);

    static QString messageFileName(int row);
    QString messageFilePath(int row) const;
    bool isDownloading() const { return m_downloadRow >= 0; }

    // "View selected message(s) headers".
    void ViewHeader1Click(const QList<int> &selectedRows);
    // "View body of one message"; a download ends with bodyViewFinished.
    void ViewMessages1Click(const QList<int> &selectedRows);
    // "Why was this e-mail marked?"; ends with whyFinished.
    void Why1Click(const QList<int> &selectedRows);

    // Writes a retrieved message as the message file of row i, replacing an
    // older one; the text of the failure, empty on success.
    QString msRemotePOP1UserMessageSave(int i, const QByteArray &contents);

Q_SIGNALS:
    void bodyViewFinished(bool shown);
    void whyFinished();

private:
    // Stops the alarm and pauses the automatic count; false (and nothing
    // paused) while another job holds the client or the list.
    bool begin();
    void resume();
    // The first selected row in list order, after the several-selected note;
    // -1 (after the no-selection message) when none.
    int firstSelected(const QList<int> &selectedRows);
    void onFinished(const Pop3Port::Outcome &outcome);
    bool showBody(int row);

    Parts m_p;
    bool m_timerWasRunning = false;
    int m_downloadRow = -1;
    bool m_explaining = false;
    QString m_saveError;
};
