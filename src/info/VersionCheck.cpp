/*
 * Runs a two-step download on Qt's network manager. start fetches the version file; when its reply
 * finishes it is parsed, and only a usable file leads on to the release notes, which are read as
 * RTF and reported together with the file. One reply is in flight at a time, held in m_reply; its
 * presence is what isRunning reports, and m_stage tells replyFinished which document came back.
 * Size limits and the transfer timeout both end in aborts, and failureText sorts out which one it
 * was.
 */
#include "VersionCheck.h"

#include "ProgramInfo.h"
#include "RtfReader.h"
#include "UpdateSite.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

VersionCheck::VersionCheck(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

VersionCheck::~VersionCheck()
{
    // A reply still in flight is aborted here; its signals are disconnected first, so nothing
    // reaches the object being destroyed.
    cancel();
}

QString VersionCheck::unusableText()
{
    return QStringLiteral("The version information on the website is empty and cannot be used.");
}

bool VersionCheck::start()
{
    if (isRunning())
        return false;
    fetch(UpdateSite::versionFile(), Stage::VersionFile);
    return true;
}

void VersionCheck::cancel()
{
    if (!m_reply)
        return;
    // The pointer is cleared and the reply disconnected before the abort, because abort emits
    // finished and replyFinished must not report a cancelled check.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    // deleteLater rather than delete, since cancel may run from inside one of the reply's own
    // signals.
    reply->deleteLater();
}

void VersionCheck::fetch(const QUrl &url, Stage stage)
{
    m_stage = stage;
    // Reset for each fetch, so a cut-off version file does not mark the notes as too large.
    m_tooLarge = false;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString(QStringLiteral("Vexilo/") + ProgramInfo::version()));
    request.setTransferTimeout(int(m_timeout.count()));
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    const qint64 limit = stage == Stage::VersionFile ? MaxVersionFileBytes : MaxNotesBytes;
    connect(reply, &QNetworkReply::requestSent, this, &VersionCheck::connectionOpened);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, limit](qint64 received, qint64 total) {
                // total is -1 when the server sends no length, so then only the bytes received so
                // far can trip the limit. The abort ends in finished, where m_tooLarge names the
                // cause.
                if (received > limit || total > limit) {
                    m_tooLarge = true;
                    reply->abort();
                    return;
                }
                Q_EMIT transferring(received, total);
            });
    connect(reply, &QNetworkReply::finished, this, &VersionCheck::replyFinished);
}

QString VersionCheck::failureText(QNetworkReply *reply) const
{
    // Checked first because the size abort also leaves OperationCanceledError. Otherwise that
    // error means the transfer timeout ran out, since cancel disconnects before it aborts.
    if (m_tooLarge)
        return QStringLiteral("The reply from ") + reply->url().toDisplayString() +
               QStringLiteral(" is too large.");
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return reply->url().toDisplayString() + QStringLiteral(" did not answer within %1 seconds.")
                                                    .arg(std::chrono::duration<double>(m_timeout).count());
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    // Only a success is a document; a redirect that was not followed is not.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply with no HTTP status attribute passes this test.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return reply->url().toDisplayString() + QStringLiteral(" answered with HTTP status ") +
               QString::number(status.toInt());
    return {};
}

void VersionCheck::replyFinished()
{
    QNetworkReply *reply = m_reply;
    // A finished signal from a reply that is no longer the current one is ignored.
    if (!reply || reply != sender())
        return;
    // Cleared before any signal, so a handler may call start again at once. The reply is only
    // deleted later, so it can still be read below.
    m_reply = nullptr;
    reply->deleteLater();

    const QString error = failureText(reply);
    if (!error.isEmpty()) {
        Q_EMIT fetchError(error);
        Q_EMIT failed(m_stage == Stage::VersionFile ? Failure::VersionFile : Failure::ReleaseNotes, error);
        return;
    }
    const QByteArray body = reply->readAll();
    if (m_stage == Stage::VersionFile) {
        const std::optional<VersionFile> file = VersionFile::parse(body);
        if (!file) {
            // A file with no version emits only failed, with no fetchError before it.
            Q_EMIT failed(Failure::Unusable, unusableText());
            return;
        }
        // The parsed file waits in m_file until the notes arrive, so finished can carry both.
        m_file = *file;
        fetch(UpdateSite::releaseNotes(), Stage::ReleaseNotes);
        return;
    }
    Q_EMIT finished(m_file, RtfReader::read(body));
}
