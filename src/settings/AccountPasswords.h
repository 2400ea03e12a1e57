#pragma once

#include "MailboxAccounts.h"
#include "PasswordKeyring.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>

class SettingsStore;

// Where the accounts' passwords live: enciphered in the settings file, or in
// the desktop keyring with `PasswdN` left empty. Every move writes the new
// place first and clears the old one only once the new one holds the
// password, so no failure on the way loses a password.
class AccountPasswords : public QObject
{
    Q_OBJECT
public:
    enum class Place { File, Keyring };

    explicit AccountPasswords(PasswordKeyring &keyring, QObject *parent = nullptr);

    // Account n's password is in the keyring when the keyring is chosen,
    // the account is filled in and the file holds no password for it.
    static Place place(const SettingsStore &store, int n);
    static QString placeName(Place place); // "keyring" or "file"
    static QString readFailure(int n, const QString &reason);

    // The server and user name of each account as stored now: the keys of
    // the entries a save may leave behind.
    struct Key
    {
        QString server;
        QString user;
    };
    using Keys12 = std::array<Key, 12>;
    static Keys12 storedKeys(const SettingsStore &store);

    using Done = std::function<void(const QStringList &problems)>;

    // Fills, from the keyring, the passwords still empty in memory of the
    // accounts kept there.
    void fill(const SettingsStore &store, MailboxAccounts &accounts, Done done);

    // After every account was written with its password enciphered in the
    // file: with the keyring chosen, each password goes into the keyring and
    // its `PasswdN` is emptied; either way the entries nobody uses any more
    // (the keyring given up, a server or user name changed) are removed.
    // A store that never chose takes the keyring when it takes the first
    // password, and the file, without a word, when it does not.
    //
    // The keyring is asked once per save at most: the first job it fails
    // ends the keyring's part of the save. A refused password (the desktop's
    // prompt to make or unlock a keyring dismissed, say) leaves every
    // password in the file and records the file as the choice, so the next
    // save does not ask again until the keyring is chosen again.
    void place(SettingsStore &store, const Keys12 &before, const MailboxAccounts &accounts,
               std::optional<bool> useKeyring, Done done);
    static QString refusal(int n, const QString &reason);

    // Puts back, into each account kept in the keyring, the password the
    // keyring gave or took last in this program: what a cancelled edit
    // replaced. An account whose password it never saw gets none, so its
    // check asks the keyring.
    void restore(const SettingsStore &store, MailboxAccounts &accounts) const;

private:
    PasswordKeyring &m_keyring;
    // The keyring's passwords as this program last read or wrote them, by
    // the keyring's key.
    QHash<QString, QString> m_seen;
};
