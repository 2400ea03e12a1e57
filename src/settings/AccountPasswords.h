#pragma once

#include "MailboxAccounts.h"
#include "PasswordKeyring.h"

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
    // A store that never chose takes the keyring when one answers.
    void place(SettingsStore &store, const Keys12 &before, const MailboxAccounts &accounts,
               std::optional<bool> useKeyring, Done done);

private:
    void placeDecided(SettingsStore &store, const Keys12 &before, const MailboxAccounts &accounts,
                      bool useKeyring, Done done);

    PasswordKeyring &m_keyring;
};
