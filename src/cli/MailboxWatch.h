#pragma once

#include "CheckSession.h"

#include <QObject>
#include <QTextStream>

#include <memory>

class DataFolder;
class FileLock;
class GeneralOptions;
class ImapIdler;
class SettingsStore;

// One mailbox under `watch`: its listing as `check` prints it (and, with
// `remove`, the move of its marked mail), then an idling connection whose
// arrivals are screened by a check of the mailbox, each new row printed
// numbered on from the listing, and moved with `remove` as `check --delete`
// moves. The mailbox's screening lock is held the whole time, handed to the
// check for the moment it runs.
class MailboxWatch : public QObject
{
    Q_OBJECT
public:
    // Lines on out and err are led by "N\t" and "Mailbox N: " when prefixed.
    MailboxWatch(const DataFolder &folder, SettingsStore &store, GeneralOptions &options, int n, bool explain,
                 bool remove, bool prefixed, QTextStream &out, QTextStream &err);
    ~MailboxWatch() override;

    // Lists, then starts watching: listed() once the listing is printed,
    // then watching() or ended().
    void start();
    // Ends the session with LOGOUT; ended() once it is over.
    void stop();
    bool isWatching() const { return m_watching; }
    bool hasEnded() const { return m_ended; }

Q_SIGNALS:
    void listed();
    void watching();
    void ended();

private:
    void onChecked(CheckSession::Result result);
    void onRemoved(CheckSession::Result result);
    void startIdler();
    void screen();
    void onScreened(CheckSession::Result result);
    void onArrivalsRemoved(CheckSession::Result result);
    void finish();
    void flush();
    bool takeLock();
    quint32 highestUid(int from = 0) const;
    int firstRowAbove(quint32 uid) const;

    enum class Phase { Listing, Removing, Watching, Screening, RemovingArrivals };

    const DataFolder &m_folder;
    int m_n;
    bool m_remove;
    bool m_prefixed;
    QTextStream &m_out;
    QTextStream &m_err;
    QString m_outText, m_errText;
    QTextStream m_o{&m_outText}, m_e{&m_errText};
    std::unique_ptr<CheckSession> m_session;
    std::unique_ptr<ImapIdler> m_idler;
    std::unique_ptr<FileLock> m_lock;
    Phase m_phase = Phase::Listing;
    bool m_announced = false; // the deletion told its count
    bool m_pending = false;   // arrivals wait for the check under way
    bool m_watching = false;
    bool m_stopping = false;
    bool m_ended = false;
    bool m_closing = false; // the check's kept session is saying goodbye
    bool m_closed = false;
    int m_printed = 0;     // the number of the last line printed
    quint32 m_seenUid = 0; // the highest UID printed
};
