#pragma once

#include "settings/PasswordKeyring.h"

#include <QMap>
#include <QTimer>

// A keyring that answers as a test tells it, a turn of the event loop later
// like a real one, and counts what it was asked.
class ScriptedKeyring : public PasswordKeyring
{
public:
    QMap<QString, QString> entries; // by PasswordKeyring::key
    int reads = 0;
    int writes = 0;
    int removes = 0;
    // From this write on (1 is the first) every write is refused, as when
    // the desktop's prompt to make a keyring is dismissed; 0 never.
    int refuseFromWrite = 0;

    void read(const QString &server, const QString &user, Done done) override
    {
        ++reads;
        const auto it = entries.constFind(key(server, user));
        if (it == entries.cend())
            return answer(std::move(done), {Result::NotFound, {}, QStringLiteral("no such entry")});
        answer(std::move(done), {Result::Ok, *it, {}});
    }
    void write(const QString &server, const QString &user, const QString &password, Done done) override
    {
        ++writes;
        if (refuseFromWrite > 0 && writes >= refuseFromWrite)
            return answer(std::move(done), {Result::Failed, {}, QStringLiteral("the prompt was dismissed")});
        entries.insert(key(server, user), password);
        answer(std::move(done), {Result::Ok, {}, {}});
    }
    void remove(const QString &server, const QString &user, Done done) override
    {
        ++removes;
        entries.remove(key(server, user));
        answer(std::move(done), {Result::Ok, {}, {}});
    }

private:
    static void answer(Done done, const Result &result)
    {
        QTimer::singleShot(0, [done = std::move(done), result] {
            if (done)
                done(result);
        });
    }
};
