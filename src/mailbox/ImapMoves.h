#pragma once

#include "KeptOrigin.h"
#include "MovedMail.h"

#include <QHash>
#include <QObject>

#include <optional>

class ImapClient;

// What the IMAP port remembers of the moves: where each listed message went
// and the UID the server gave it there, recorded in the kept copy so it can
// be put back; and the Message-IDs of the moved mail, so that one coming
// back into its folder (put back, or taken out of Junk in another mail
// program) is left to the user by unattended runs.
class ImapMoves : public QObject
{
    Q_OBJECT
public:
    // An empty data folder remembers nothing from one run to the next.
    ImapMoves(ImapClient &client, const QString &dataFolder, QObject *parent = nullptr);
    ~ImapMoves() override;

    // A new listing or run: the answers of the last one name other rows.
    void forget() { m_answers.clear(); }
    // Where item i was and went; the Junk folder and UID once its move was
    // answered.
    KeptOrigin origin(int i) const;
    // Whether item i was taken out of this folder before.
    bool cameBack(int i) const;
    // Message-ID of item i, as its header gives it.
    QByteArray messageId(int i) const;

private:
    struct Answer
    {
        QString folder;
        quint32 validity = 0;
        quint32 uid = 0;
    };
    void onMoved(int i, const QString &folder, quint32 validity, quint32 uid);
    void record();

    ImapClient &m_client;
    mutable std::optional<MovedMail> m_moved;
    QHash<int, Answer> m_answers;
    QList<MovedMail::Entry> m_toRecord;
};
