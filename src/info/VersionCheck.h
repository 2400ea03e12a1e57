#pragma once

#include "RtfDocument.h"
#include "VersionFile.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;

// One version check: the version file, then the release notes, fetched from
// the maker's web server without blocking. Everything stays in memory. A
// reply whose HTTP status is not a success is a failed fetch, so an error
// page never passes for a version file.
class VersionCheck : public QObject
{
    Q_OBJECT
public:
    enum class Failure {
        VersionFile,  // the version file could not be fetched
        Unusable,     // it was fetched but names no version
        ReleaseNotes, // the notes could not be fetched
    };
    Q_ENUM(Failure)

    // A fetch that receives nothing for this long fails.
    static constexpr std::chrono::milliseconds DefaultTimeout{10000};
    // Larger replies are no version file or release notes; they are cut off.
    static constexpr qint64 MaxVersionFileBytes = 64 * 1024;
    static constexpr qint64 MaxNotesBytes = 8 * 1024 * 1024;

    explicit VersionCheck(QObject *parent = nullptr);
    ~VersionCheck() override;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Starts a check at the update site's addresses. A check that is still
    // running is not disturbed: the call returns false and starts nothing.
    bool start();
    // Ends a running check; it reports nothing more.
    void cancel();
    bool isRunning() const { return m_reply != nullptr; }

    static QString unusableText();

Q_SIGNALS:
    // Progress of the running fetch.
    void connectionOpened();
    void transferring(qint64 received, qint64 total);
    // A fetch failed, with the network's own message; failed follows.
    void fetchError(const QString &message);

    void failed(VersionCheck::Failure failure, const QString &message);
    void finished(const VersionFile &file, const RtfDocument &notes);

private:
    enum class Stage { VersionFile, ReleaseNotes };
    void fetch(const QUrl &url, Stage stage);
    void replyFinished();
    QString failureText(QNetworkReply *reply) const;

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    Stage m_stage = Stage::VersionFile;
    bool m_tooLarge = false;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
    VersionFile m_file;
};
