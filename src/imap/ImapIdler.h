#pragma once

#include "ImapClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

// A message that arrived in the watched folder: what the listing fetches of it.
struct ImapArrival
{
    quint32 uid = 0;
    qint64 size = 0;
    QList<QByteArray> headerLines;
    bool truncated = false;
    QList<QByteArray> flags;
    QDateTime internalDate;
};

// Watches one IMAP folder for arrivals on a connection of its own: logs in as
// the client does (the same session, TLS and password rules), EXAMINEs the
// folder, fetches the messages above the last UID seen and IDLEs; each
// EXISTS ends the IDLE, the new messages are fetched by UID and announced,
// and the IDLE starts again. The IDLE is renewed before servers give up on
// it. A dropped connection comes back after growing waits, told once by
// dropped() and once by restored(); nothing retries in a loop.
class ImapIdler : public QObject
{
    Q_OBJECT
public:
    explicit ImapIdler(QObject *parent = nullptr);
    ~ImapIdler() override;

    // The account's settings (server, user, password, folder, TLS rule,
    // time-out) and the socket seam go on this client before start().
    ImapClient &client() { return m_client; }
    // The settings of a client that checked the account; a login it made
    // over TLS makes TLS required here.
    void useAccountOf(const ImapClient &other);

    // Starts watching for messages above lastUid under uidValidity (0: take
    // the folder's); fromNext: above what the folder holds when it is first
    // opened (its UIDNEXT), for a caller that saw none of its UIDs. Ends with
    // unavailable() when the server will not let the first session watch (no
    // IDLE, a refused login or folder); else runs until stop(), a failed
    // connection tried again as a dropped one is.
    void start(quint32 uidValidity, quint32 lastUid, bool fromNext = false);
    // Leaves the IDLE and logs out; stopped() once the session is over.
    void stop();

    bool isWatching() const { return m_state == State::Idling || m_state == State::Fetching; }
    bool isStopped() const { return m_state == State::Off; }
    quint32 lastUid() const { return m_last; }
    quint32 uidValidity() const { return m_validity; }

    // For tests: the IDLE's renewal and the waits before reconnecting.
    void setRenewMs(int ms) { m_renew.setInterval(ms); }
    void setRetryWaits(int firstMs, int maxMs)
    {
        m_firstWait = firstMs;
        m_maxWait = maxMs;
        m_wait = firstMs;
    }
    int nextWaitMs() const { return m_wait; }

    static constexpr int RenewMs = 29 * 60 * 1000;
    static constexpr int FirstWaitMs = 5 * 1000;
    static constexpr int MaxWaitMs = 5 * 60 * 1000;

Q_SIGNALS:
    // Idling on the folder for the first time.
    void watching();
    void arrived(const QList<ImapArrival> &messages);
    void dropped(const QString &reason);
    void restored();
    void unavailable(const QString &reason);
    void stopped();

private:
    enum class State { Off, Connecting, Fetching, Idling, Waiting };

    void connectNow();
    void onLoggedIn();
    void onExamined(quint32 validity);
    void onUntagged(const ImapResponse &r);
    void fetchNew();
    void idle();
    void leaveIdle();
    void logout();
    void onFinished(MailClientBase::Operation op, const Pop3Outcome &outcome);

    ImapClient m_client;
    State m_state = State::Off;
    quint32 m_validity = 0;
    quint32 m_last = 0;
    quint32 m_uidNext = 0;
    QList<ImapArrival> m_fetched;
    QTimer m_renew;
    QTimer m_retry;
    int m_firstWait = FirstWaitMs;
    int m_maxWait = MaxWaitMs;
    int m_wait = FirstWaitMs;
    bool m_everWatched = false;
    bool m_dropped = false;
    bool m_stopping = false;
    bool m_noIdle = false;
    bool m_fromNext = false;
    // The IDLE in flight: whether the server's "+" came, DONE went, and
    // whether new messages wait to be fetched once it ends.
    bool m_idleAccepted = false;
    bool m_leaveAsked = false;
    bool m_doneSent = false;
    bool m_fetchPending = false;
};
