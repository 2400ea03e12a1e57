/*
 * Keeps the learned counts in an SQLite file. A tokens table holds each token's spam and ham
 * counts, and a messages table holds the class each message key was trained as. open creates the
 * file and tables on first use, and the reading and writing calls open it on demand. train and
 * untrain run inside an immediate transaction and change token counts by deltas, so a message
 * moved between classes is counted once. Lookups use an in-memory copy of the tokens table, which
 * refreshCache reloads when SQLite's data version changes. Errors are kept as text in m_error.
 */
#include "LearnStore.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Numbers each store's connection, because Qt keys database connections by name and two stores
// must not share one.
QAtomicInt g_connections;

QString sqlText(const QSqlError &error)
{
    // The database's own message is preferred; Qt's text is used when there is none.
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

// SQLite's "database is locked" and "busy" both mean another program is
// writing right now.
bool isLocked(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // 5 and 6 are SQLite's BUSY and LOCKED result codes; the text test covers errors that carry no
    // code.
    return code == u"5" || code == u"6" || error.databaseText().contains(u"locked");
}

} // namespace

LearnStore::LearnStore(const QString &folder)
    : m_path(QDir(folder).filePath(fileName())),
      m_connection(QStringLiteral("vexilo-learn-%1").arg(g_connections.fetchAndAddRelaxed(1)))
{}

LearnStore::~LearnStore()
{
    close();
}

void LearnStore::close()
{
    // The QSqlDatabase copy must be destroyed before removeDatabase is called, so it lives in an
    // inner block.
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    // Closing also drops the cache and resets the data version, so the next lookup loads from the
    // file again.
    m_open = false;
    m_cached = false;
    m_tokens.clear();
    m_totals = {};
    m_dataVersion = -1;
}

bool LearnStore::fail(const QString &what, const QString &detail)
{
    // fail returns false every time, so callers can write return fail(...).
    m_error = what + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
    return false;
}

bool LearnStore::open()
{
    if (m_open)
        return true;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(
            QStringLiteral("The learned score needs the SQLite driver of Qt SQL, which is not installed"),
            {});
    // Created private before SQLite sees it; the log and index files SQLite
    // adds take the same permissions.
    QFile file(m_path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("Cannot create the learning database ") + m_path, file.errorString());
        file.close();
    }
    // The permissions are set on every open, also on a file that existed before.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // A second program writing waits this long before it reports the lock.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1500"));
    if (!db.open()) {
        const QString detail = sqlText(db.lastError());
        // The handle is released before removeDatabase, for the same reason as in close.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        return fail(QStringLiteral("Cannot open the learning database ") + m_path, detail);
    }
    QSqlQuery q(db);
    // WAL lets readers go on while another program writes. The tables are created only if they are
    // missing, so an existing file keeps its data.
    const char *setup[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=NORMAL",
        "CREATE TABLE IF NOT EXISTS tokens(token TEXT PRIMARY KEY, spam INTEGER NOT NULL, "
        "ham INTEGER NOT NULL) WITHOUT ROWID",
        "CREATE TABLE IF NOT EXISTS messages(key TEXT PRIMARY KEY, spam INTEGER NOT NULL) WITHOUT ROWID",
    };
    for (const char *statement : setup) {
        if (!q.exec(QLatin1String(statement))) {
            const QSqlError error = q.lastError();
            // The query and handle are released before the connection is removed. A lock at this
            // point is reported apart from an unreadable file.
            q = QSqlQuery();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            if (isLocked(error))
                return fail(QStringLiteral("The learning database is locked by another program"), {});
            return fail(QStringLiteral("The learning database ") + m_path + QStringLiteral(" cannot be read"),
                        sqlText(error));
        }
    }
    m_open = true;
    m_error.clear();
    return true;
}

std::optional<LearnStore::Counts> LearnStore::counts()
{
    if (!open())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    Counts c;
    if (!q.exec(QStringLiteral("SELECT spam, COUNT(*) FROM messages GROUP BY spam"))) {
        fail(QStringLiteral("The learning database ") + m_path + QStringLiteral(" cannot be read"),
             sqlText(q.lastError()));
        return std::nullopt;
    }
    while (q.next())
        (q.value(0).toInt() ? c.spam : c.ham) = q.value(1).toInt();
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM tokens")) || !q.next()) {
        fail(QStringLiteral("The learning database ") + m_path + QStringLiteral(" cannot be read"),
             sqlText(q.lastError()));
        return std::nullopt;
    }
    c.tokens = q.value(0).toLongLong();
    m_error.clear();
    return c;
}

// Expects a transaction already open; train and untrain begin one. It writes token deltas and then
// message classes, and returns false at the first failure, leaving the rollback to the caller.
bool LearnStore::applyDeltas(const QHash<QString, TokenCounts> &deltas, const QHash<QString, int> &keys)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery upsert(db);
    // A new token starts at its delta, and an existing one has the delta added. Both are clamped
    // at 0, so a ham count of 0 with a delta of -1 stays 0.
    upsert.prepare(
        QStringLiteral("INSERT INTO tokens(token, spam, ham) VALUES(?, max(?, 0), max(?, 0)) "
                       "ON CONFLICT(token) DO UPDATE SET spam = max(spam + ?, 0), ham = max(ham + ?, 0)"));
    bool removed = false;
    for (auto it = deltas.cbegin(); it != deltas.cend(); ++it) {
        if (it->spam == 0 && it->ham == 0)
            continue;
        // Only a decrease can bring a token to zero on both sides, so the cleanup delete below
        // runs only when there was one.
        removed = removed || it->spam < 0 || it->ham < 0;
        upsert.bindValue(0, it.key());
        upsert.bindValue(1, it->spam);
        upsert.bindValue(2, it->ham);
        upsert.bindValue(3, it->spam);
        upsert.bindValue(4, it->ham);
        if (!upsert.exec())
            return fail(QStringLiteral("Cannot write the learning database ") + m_path,
                        sqlText(upsert.lastError()));
    }
    if (removed) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("DELETE FROM tokens WHERE spam = 0 AND ham = 0")))
            return fail(QStringLiteral("Cannot write the learning database ") + m_path,
                        sqlText(q.lastError()));
    }
    QSqlQuery put(db);
    put.prepare(QStringLiteral("INSERT OR REPLACE INTO messages(key, spam) VALUES(?, ?)"));
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM messages WHERE key = ?"));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        // A class below 0 deletes the key's row; 0 or 1 inserts or replaces its class.
        QSqlQuery &q = it.value() < 0 ? drop : put;
        q.bindValue(0, it.key());
        if (it.value() >= 0)
            q.bindValue(1, it.value());
        if (!q.exec())
            return fail(QStringLiteral("Cannot write the learning database ") + m_path,
                        sqlText(q.lastError()));
    }
    return true;
}

// Trains a batch as spam or wanted. Each message's stored class is looked up, or the class it
// already got earlier in this batch, so a key repeated in the batch counts once. A message already
// in the target class is left unchanged, an unknown one is added, and one in the other class is
// moved.
std::optional<LearnStore::Trained> LearnStore::train(const QList<Message> &messages, bool spam)
{
    if (!open())
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery begin(db);
    // IMMEDIATE takes the write lock at once, so no other writer can slip between the reads and
    // the writes below. With the busy timeout set in open, a locked file is waited on for 1.5
    // seconds before this fails.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (isLocked(begin.lastError()))
            fail(QStringLiteral("The learning database is locked by another program"), {});
        else
            fail(QStringLiteral("Cannot write the learning database ") + m_path, sqlText(begin.lastError()));
        return std::nullopt;
    }
    Trained result;
    QHash<QString, TokenCounts> deltas;
    QHash<QString, int> keys; // key -> class after this batch (1 spam, 0 wanted)
    QSqlQuery find(db);
    find.prepare(QStringLiteral("SELECT spam FROM messages WHERE key = ?"));
    const int cls = spam ? 1 : 0;
    bool ok = true;
    for (const Message &m : messages) {
        int before = -1;
        if (keys.contains(m.key)) {
            before = keys.value(m.key);
        } else {
            find.bindValue(0, m.key);
            if (!find.exec()) {
                ok = fail(QStringLiteral("The learning database ") + m_path +
                              QStringLiteral(" cannot be read"),
                          sqlText(find.lastError()));
                break;
            }
            if (find.next())
                before = find.value(0).toInt();
            // Releases the statement before it is bound again for the next message.
            find.finish();
        }
        if (before == cls) {
            ++result.unchanged;
            continue;
        }
        (before < 0 ? result.added : result.moved) += 1;
        // Moving a wanted message to spam adds 1 to each token's spam count and takes 1 from its
        // ham count; a new message only adds. A token listed twice in m.tokens counts twice.
        for (const QString &token : m.tokens) {
            TokenCounts &d = deltas[token];
            if (spam) {
                ++d.spam;
                if (before == 0)
                    --d.ham;
            } else {
                ++d.ham;
                if (before == 1)
                    --d.spam;
            }
        }
        keys.insert(m.key, cls);
    }
    // A failed read has already set ok to false, and then the writes are skipped.
    ok = ok && applyDeltas(deltas, keys);
    QSqlQuery end(db);
    if (!ok) {
        // Any failure rolls the whole batch back, so no part of it is written.
        end.exec(QStringLiteral("ROLLBACK"));
        return std::nullopt;
    }
    if (!end.exec(QStringLiteral("COMMIT"))) {
        fail(QStringLiteral("Cannot write the learning database ") + m_path, sqlText(end.lastError()));
        end.exec(QStringLiteral("ROLLBACK"));
        return std::nullopt;
    }
    // This connection's own commit does not change the data version it sees. A loaded cache is
    // therefore brought up to date here, with the same deltas and clamping, instead of being
    // reloaded.
    if (m_cached) {
        for (auto it = deltas.cbegin(); it != deltas.cend(); ++it) {
            TokenCounts &c = m_tokens[it.key()];
            c.spam = std::max(0, c.spam + it->spam);
            c.ham = std::max(0, c.ham + it->ham);
            if (c.spam == 0 && c.ham == 0)
                m_tokens.remove(it.key());
        }
        // Added messages raise the target class's total, and moved ones also take one from the
        // other class. Training 3 new and 2 wanted messages as spam raises spam by 5 and lowers
        // ham by 2.
        const int moved = result.moved;
        (spam ? m_totals.spam : m_totals.ham) += result.added + moved;
        (spam ? m_totals.ham : m_totals.spam) -= moved;
    }
    m_error.clear();
    return result;
}

// Removes one message's training: each of its tokens loses 1 in the class the message was stored
// under, and its key is deleted.
bool LearnStore::untrain(const Message &message)
{
    if (!open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return isLocked(q.lastError())
                   ? fail(QStringLiteral("The learning database is locked by another program"), {})
                   : fail(QStringLiteral("Cannot write the learning database ") + m_path,
                          sqlText(q.lastError()));
    q.prepare(QStringLiteral("SELECT spam FROM messages WHERE key = ?"));
    q.bindValue(0, message.key);
    if (!q.exec()) {
        fail(QStringLiteral("The learning database ") + m_path + QStringLiteral(" cannot be read"),
             sqlText(q.lastError()));
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    // -1 marks a key that has no row.
    const int before = q.next() ? q.value(0).toInt() : -1;
    q.finish();
    QHash<QString, TokenCounts> deltas;
    // The delta is set to -1, not decremented, so each distinct token loses 1 however often it
    // appears in message.tokens.
    if (before >= 0)
        for (const QString &token : message.tokens)
            (before ? deltas[token].spam : deltas[token].ham) = -1;
    if (before < 0 || !applyDeltas(deltas, {{message.key, -1}})) {
        q.exec(QStringLiteral("ROLLBACK"));
        // A message that was never trained is rolled back and reported as success. A failed
        // applyDeltas returns false, with m_error already set.
        return before < 0;
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        fail(QStringLiteral("Cannot write the learning database ") + m_path, sqlText(q.lastError()));
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    m_cached = false; // reloaded at the next score
    return true;
}

// Empties both tables and compacts the file. If that fails for a reason other than a lock, or the
// file cannot be opened for a reason other than a lock, the file and its -wal and -shm files are
// deleted and a new one is opened.
bool LearnStore::forget()
{
    if (open()) {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE")) && q.exec(QStringLiteral("DELETE FROM tokens")) &&
            q.exec(QStringLiteral("DELETE FROM messages")) && q.exec(QStringLiteral("COMMIT"))) {
            q.finish();
            // VACUUM cannot run inside a transaction, so it follows the commit; its result is not
            // checked.
            q.exec(QStringLiteral("VACUUM"));
            m_tokens.clear();
            m_totals = {};
            // The cache is marked loaded and empty, but m_dataVersion -1 matches no version SQLite
            // reports, so the next refreshCache reloads anyway.
            m_cached = true;
            m_dataVersion = -1;
            m_error.clear();
            return true;
        }
        const QSqlError error = q.lastError();
        q.exec(QStringLiteral("ROLLBACK"));
        if (isLocked(error))
            return fail(QStringLiteral("The learning database is locked by another program"), {});
    } else if (m_error.contains(u"locked")) {
        // open's failure text mentions a lock only when the file is locked, and a locked file is
        // not deleted.
        return false;
    }
    // A file SQLite cannot read holds nothing worth keeping: start afresh.
    close();
    // close has already released the connection, so the files can be removed.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile f(m_path + suffix);
        if (f.exists() && !f.remove())
            return fail(QStringLiteral("Cannot remove the learning database ") + f.fileName(),
                        f.errorString());
    }
    return open();
}

bool LearnStore::refreshCache()
{
    // Needs an open connection; lookup opens one first.
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    // Another program's commit changes the data version this connection sees.
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return fail(QStringLiteral("The learning database ") + m_path + QStringLiteral(" cannot be read"),
                    sqlText(q.lastError()));
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    // A loaded cache and an unchanged version mean no other connection has committed since the
    // last load.
    if (m_cached && version == m_dataVersion)
        return true;
    m_tokens.clear();
    m_totals = {};
    // Forward-only keeps Qt from buffering the rows for scrolling back while the whole table is
    // read.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT token, spam, ham FROM tokens")))
        return fail(QStringLiteral("The learning database ") + m_path + QStringLiteral(" cannot be read"),
                    sqlText(q.lastError()));
    while (q.next())
        m_tokens.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toInt()});
    if (!q.exec(QStringLiteral("SELECT spam, COUNT(*) FROM messages GROUP BY spam")))
        return fail(QStringLiteral("The learning database ") + m_path + QStringLiteral(" cannot be read"),
                    sqlText(q.lastError()));
    while (q.next())
        (q.value(0).toInt() ? m_totals.spam : m_totals.ham) = q.value(1).toInt();
    // The number of distinct tokens loaded.
    m_totals.tokens = m_tokens.size();
    m_cached = true;
    m_dataVersion = version;
    return true;
}

bool LearnStore::lookup(const QStringList &tokens, QList<TokenCounts> &out, Counts &totals)
{
    if (!open() || !refreshCache()) {
        // A failed refresh may leave the cache half filled, so it is marked stale.
        m_cached = false;
        return false;
    }
    out = cachedCounts(tokens);
    totals = m_totals;
    m_error.clear();
    return true;
}

QList<LearnStore::TokenCounts> LearnStore::cachedCounts(const QStringList &tokens) const
{
    QList<TokenCounts> out(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i)
        out[i] = m_tokens.value(tokens.at(i));
    return out;
}
