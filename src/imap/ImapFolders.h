#pragma once

#include <QSet>
#include <QString>

#include <functional>

class ImapClient;
struct ImapResponse;

// Finds the folder spam moves to: the one the user named; else the folder
// the server marks \Junk (RFC 6154), asked with LIST "" "*" RETURN
// (SPECIAL-USE) where SPECIAL-USE is offered; else "Junk" under the
// personal namespace's prefix, joined with its hierarchy delimiter. What
// LIST shows tells whether it exists; create() makes and subscribes it.
class ImapFolders
{
public:
    explicit ImapFolders(ImapClient &client) : m_client(client) {}

    // next(name as the user reads it, whether it exists).
    void resolve(std::function<void(const QString &, bool)> next);
    void create(const QString &name, std::function<void()> next);

    void onList(const ImapResponse &r);
    void onNamespace(const ImapResponse &r);

    // Folder names kept from one LIST: a larger tree is looked at in part
    // (a folder missed is created again, which the server answers with
    // ALREADYEXISTS).
    static constexpr int MaxNames = 100000;

private:
    void list(bool specialUse);
    void listed();

    ImapClient &m_client;
    std::function<void(const QString &, bool)> m_next;
    bool m_collecting = false;
    int m_waiting = 0;
    QString m_named;       // the name the user gave, or empty
    QString m_specialJunk; // the first folder marked \Junk
    QSet<QString> m_names;
    QString m_listDelimiter;
    QString m_prefix;
    QString m_namespaceDelimiter;
};
