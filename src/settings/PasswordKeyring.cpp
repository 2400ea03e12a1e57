/*
 * Wraps QKeychain read, write and delete jobs, filed under "user@server" within the service name.
 * Each call creates a job owned by this object, counts it in m_pending until it finishes, then
 * converts its error code into a Result with a reason meant for the user.
 */
#include "PasswordKeyring.h"

#include <qt6keychain/keychain.h>

namespace {

PasswordKeyring::Result resultOf(const QKeychain::Job &job)
{
    // The status starts at Failed, so every error case except NoError and EntryNotFound only needs
    // to set a reason.
    PasswordKeyring::Result r;
    switch (job.error()) {
    case QKeychain::NoError:
        r.status = PasswordKeyring::Result::Ok;
        if (const auto *read = qobject_cast<const QKeychain::ReadPasswordJob *>(&job))
            r.password = read->textData();
        break;
    case QKeychain::EntryNotFound:
        // A locked keyring whose unlock prompt was dismissed or could not be
        // shown reports the same.
        r.status = PasswordKeyring::Result::NotFound;
        r.reason = QStringLiteral("it holds no password for this account, or it is locked");
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        r.reason = QStringLiteral("access was denied (%1)").arg(job.errorString());
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        r.reason = QStringLiteral("no desktop keyring is available");
        break;
    default:
        // Falls back to a fixed message when the backend supplies no error text.
        r.reason = job.errorString().isEmpty()
                       ? QStringLiteral("the keyring did not answer")
                       : QStringLiteral("no desktop keyring answered (%1)").arg(job.errorString());
        break;
    }
    return r;
}

} // namespace

PasswordKeyring::PasswordKeyring(QObject *parent) : QObject(parent) {}

QString PasswordKeyring::key(const QString &server, const QString &user)
{
    return user + QLatin1Char('@') + server.trimmed().toLower();
}

template <typename JobType> static JobType *makeJob(PasswordKeyring *owner, const QString &service)
{
    // A child of the keyring object: should it go first, the job goes with
    // it and its callback never runs.
    auto *job = new JobType(service, owner);
    job->setAutoDelete(true);
    // Never lets the library store the password unencrypted when no keyring is reachable.
    job->setInsecureFallback(false);
    return job;
}

static void startJob(QKeychain::Job *job, int &pending, PasswordKeyring::Done done)
{
    // Counted before start. The finished handler decrements the count before calling back, so the
    // callback already sees the job as done.
    ++pending;
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [&pending, done = std::move(done)](QKeychain::Job *finished) {
                         --pending;
                         if (done)
                             done(resultOf(*finished));
                     });
    job->start();
}

void PasswordKeyring::read(const QString &server, const QString &user, Done done)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(this, m_service);
    job->setKey(key(server, user));
    startJob(job, m_pending, std::move(done));
}

void PasswordKeyring::write(const QString &server, const QString &user, const QString &password, Done done)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(this, m_service);
    job->setKey(key(server, user));
    job->setTextData(password);
    startJob(job, m_pending, std::move(done));
}

void PasswordKeyring::remove(const QString &server, const QString &user, Done done)
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(this, m_service);
    job->setKey(key(server, user));
    // A missing entry is reported as Ok, so removing twice succeeds.
    startJob(job, m_pending, [done = std::move(done)](const Result &r) {
        if (!done)
            return;
        if (r.status == Result::NotFound)
            return done(Result{Result::Ok, {}, {}});
        done(r);
    });
}
