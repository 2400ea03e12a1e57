#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The token counts of the learned score in an SQLite file of the data folder,
// private to the user (0600, write-ahead log). Each message is kept by its key
// with the class it was trained as, so training it again changes nothing and
// the opposite decision moves its tokens from one class to the other. Every
// failure (a damaged file, another program holding the lock, a missing
// driver) comes back as a result with its text in error(); nothing throws.
//
// Scoring reads the counts from memory: they are loaded at the first use and
// again whenever another program changed the file.
class LearnStore
{
public:
    explicit LearnStore(const QString &folder);
    ~LearnStore();
    LearnStore(const LearnStore &) = delete;
    LearnStore &operator=(const LearnStore &) = delete;

    static QString fileName() { return QStringLiteral("learn.db"); }
    QString path() const { return m_path; }
    // The text of the last failure; empty after a success.
    const QString &error() const { return m_error; }

    struct Counts
    {
        int spam = 0; // messages trained as spam
        int ham = 0;  // messages trained as wanted
        qint64 tokens = 0;
    };
    std::optional<Counts> counts();

    struct Message
    {
        QString key;
        QStringList tokens; // each once
    };
    struct Trained
    {
        int added = 0;     // new to the store
        int moved = 0;     // were trained as the other class
        int unchanged = 0; // were trained as this class already
    };
    // One transaction for the whole batch; on failure nothing is changed.
    std::optional<Trained> train(const QList<Message> &messages, bool spam);
    // Removes one message (the opposite of train); false on failure.
    bool untrain(const Message &message);
    // Empties the store. A file that cannot be read is replaced by an empty one.
    bool forget();

    struct TokenCounts
    {
        int spam = 0;
        int ham = 0;
    };
    // The counts of each token (zero for unknown ones) and the class totals,
    // from memory; false when the store cannot be read.
    bool lookup(const QStringList &tokens, QList<TokenCounts> &out, Counts &totals);
    // The counts of each token as the last successful lookup read the store.
    QList<TokenCounts> cachedCounts(const QStringList &tokens) const;

private:
    bool open();
    void close();
    bool fail(const QString &what, const QString &detail);
    bool refreshCache();
    bool applyDeltas(const QHash<QString, TokenCounts> &deltas, const QHash<QString, int> &keys);

    QString m_path;
    QString m_connection;
    bool m_open = false;
    QString m_error;
    // The in-memory copy for scoring.
    bool m_cached = false;
    qint64 m_dataVersion = -1;
    QHash<QString, TokenCounts> m_tokens;
    Counts m_totals;
};
