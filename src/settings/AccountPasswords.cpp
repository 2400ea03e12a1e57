#include "AccountPasswords.h"

#include "SettingsStore.h"

#include <memory>
#include <vector>

namespace {

// Runs asynchronous steps one after the other, then the end.
class Chain : public std::enable_shared_from_this<Chain>
{
public:
    using Step = std::function<void(std::function<void()> next)>;
    std::vector<Step> steps;
    std::function<void()> end;

    void start() { runFrom(0); }

private:
    void runFrom(size_t i)
    {
        if (i >= steps.size()) {
            if (end)
                end();
            return;
        }
        auto self = shared_from_this();
        steps[i]([self, i] { self->runFrom(i + 1); });
    }
};

bool filledIn(const QString &server, const QString &user)
{
    return !server.isEmpty() && !user.isEmpty();
}

} // namespace

AccountPasswords::AccountPasswords(PasswordKeyring &keyring, QObject *parent)
    : QObject(parent), m_keyring(keyring)
{}

AccountPasswords::Place AccountPasswords::place(const SettingsStore &store, int n)
{
    const auto use = store.optionalInteger(Keys::UseKeyring);
    if (!use || *use == 0)
        return Place::File;
    if (!filledIn(store.text(Keys::server(n)), store.text(Keys::mailbox(n))))
        return Place::File;
    return store.text(Keys::passwd(n)).isEmpty() ? Place::Keyring : Place::File;
}

QString AccountPasswords::placeName(Place place)
{
    return place == Place::Keyring ? QStringLiteral("keyring") : QStringLiteral("file");
}

QString AccountPasswords::readFailure(int n, const QString &reason)
{
    return QStringLiteral("The desktop keyring did not give the password for mailbox %1: %2")
        .arg(n)
        .arg(reason);
}

AccountPasswords::Keys12 AccountPasswords::storedKeys(const SettingsStore &store)
{
    Keys12 keys;
    for (int n = 1; n <= Keys::AccountCount; ++n)
        keys[n - 1] = {store.text(Keys::server(n)), store.text(Keys::mailbox(n))};
    return keys;
}

void AccountPasswords::fill(const SettingsStore &store, MailboxAccounts &accounts, Done done)
{
    auto chain = std::make_shared<Chain>();
    auto problems = std::make_shared<QStringList>();
    for (int n = 1; n <= Keys::AccountCount; ++n) {
        if (place(store, n) != Place::Keyring)
            continue;
        const QString server = store.text(Keys::server(n));
        const QString user = store.text(Keys::mailbox(n));
        chain->steps.push_back([this, &accounts, n, server, user, problems](std::function<void()> next) {
            m_keyring.read(server, user, [this, &accounts, n, server, user, problems, next](const auto &r) {
                MailboxAccount a = accounts.account(n);
                if (r.ok())
                    m_seen.insert(PasswordKeyring::key(server, user), r.password);
                // What the user typed meanwhile, or another account now in
                // this place, wins over what the keyring held.
                if (!r.ok())
                    *problems << readFailure(n, r.reason);
                else if (a.password.isEmpty() && a.server == server && a.user == user) {
                    a.password = r.password;
                    accounts.setAccount(a);
                }
                next();
            });
        });
    }
    chain->end = [problems, done] {
        if (done)
            done(*problems);
    };
    chain->start();
}

void AccountPasswords::place(SettingsStore &store, const Keys12 &before, const MailboxAccounts &accounts,
                             std::optional<bool> useKeyring, Done done)
{
    // A store that never chose tries the keyring with the passwords
    // themselves: the first write that goes in chooses it, the first that
    // fails chooses the file, and no question is asked twice.
    const bool tryKeyring = useKeyring.value_or(true);
    auto chain = std::make_shared<Chain>();
    auto problems = std::make_shared<QStringList>();
    auto moved = std::make_shared<QList<int>>();
    // Set by the first job the keyring fails. Each job may bring up the
    // desktop's prompt (to make a keyring, to unlock it): after one was
    // refused the rest of the save leaves the keyring alone.
    auto failed = std::make_shared<bool>(false);
    for (int n = 1; n <= Keys::AccountCount; ++n) {
        const MailboxAccount a = accounts.account(n);
        if (!tryKeyring || !filledIn(a.server, a.user) || a.password.isEmpty())
            continue;
        chain->steps.push_back([this, a, useKeyring, problems, moved, failed](std::function<void()> next) {
            if (*failed)
                return next();
            m_keyring.write(a.server, a.user, a.password,
                            [this, a, useKeyring, problems, moved, failed, next](const auto &r) {
                                if (r.ok()) {
                                    *moved << a.number;
                                    m_seen.insert(PasswordKeyring::key(a.server, a.user), a.password);
                                } else {
                                    *failed = true;
                                    // Only a keyring the user chose is missed.
                                    if (useKeyring)
                                        *problems << refusal(a.number, r.reason);
                                }
                                next();
                            });
        });
    }
    // The file's copies go only now that the keyring holds them. After a
    // refusal they all stay, those the keyring took too, for the file is
    // the choice from now on.
    chain->steps.push_back([&store, useKeyring, moved, failed](std::function<void()> next) {
        if (*failed) {
            store.setFlag(Keys::UseKeyring, false);
            return next();
        }
        QList<SettingsStore::Entry> entries;
        for (int n : std::as_const(*moved))
            entries << SettingsStore::textEntry(Keys::passwd(n), QString());
        if (!useKeyring && !moved->isEmpty())
            entries << SettingsStore::flagEntry(Keys::UseKeyring, true);
        if (!entries.isEmpty())
            store.write(entries);
        next();
    });
    // Entries nobody uses any more; a store that never chose has none.
    for (int n = 1; n <= Keys::AccountCount && useKeyring; ++n) {
        const Key &old = before[n - 1];
        if (!filledIn(old.server, old.user))
            continue;
        const MailboxAccount &a = accounts.account(n);
        const bool sameKey =
            PasswordKeyring::key(old.server, old.user) == PasswordKeyring::key(a.server, a.user);
        if (*useKeyring && sameKey)
            continue; // just written again
        // Out of the keyring only once the file holds the password.
        if (!*useKeyring && a.password.isEmpty())
            continue;
        // Another account may use that entry now.
        bool usedElsewhere = false;
        for (int m = 1; m <= Keys::AccountCount && *useKeyring; ++m) {
            const MailboxAccount &other = accounts.account(m);
            if (PasswordKeyring::key(other.server, other.user) == PasswordKeyring::key(old.server, old.user))
                usedElsewhere = true;
        }
        if (usedElsewhere)
            continue;
        chain->steps.push_back([this, old, failed](std::function<void()> next) {
            if (*failed)
                return next();
            m_keyring.remove(old.server, old.user, [this, old, failed, next](const auto &r) {
                if (r.ok())
                    m_seen.remove(PasswordKeyring::key(old.server, old.user));
                else
                    *failed = true;
                next();
            });
        });
    }
    chain->end = [problems, done] {
        if (done)
            done(*problems);
    };
    chain->start();
}

QString AccountPasswords::refusal(int n, const QString &reason)
{
    return QStringLiteral("The desktop keyring did not take the password for mailbox %1: %2. The passwords "
                          "stay in the settings file, and the keyring is not asked again until \"Keep "
                          "passwords in the desktop keyring\" is ticked again.")
        .arg(n)
        .arg(reason);
}

void AccountPasswords::restore(const SettingsStore &store, MailboxAccounts &accounts) const
{
    for (int n = 1; n <= Keys::AccountCount; ++n) {
        if (place(store, n) != Place::Keyring)
            continue;
        MailboxAccount a = accounts.account(n);
        a.password =
            m_seen.value(PasswordKeyring::key(store.text(Keys::server(n)), store.text(Keys::mailbox(n))));
        accounts.setAccount(a);
    }
}
