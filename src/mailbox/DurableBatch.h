#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Writes a batch of new files into one folder so that they reach the disk
// together. Each file is written under a temporary name, the data of all of
// them is sent to the disk at once, each is synced (a few at a time, so that
// the syncs share the disk's cache flushes), then each takes its name and the
// folder itself is synced once, so that the names survive a power cut as well.
// A batch costs little more than one file: synced one after the other, with
// a rename and a sync of the folder each, every file would wait for the disk
// on its own.
class DurableBatch
{
public:
    explicit DurableBatch(QString folder) : m_folder(std::move(folder)) {}

    // A file of the batch: `name` inside the folder, which must not exist yet.
    void add(const QString &name, const QByteArray &bytes) { m_files.append({name, bytes}); }

    // Writes every file added. Returns one text per file, in the order they
    // were added: empty when that file is durably in place under its name,
    // else why not, and nothing of it is left behind. Files are created
    // readable and writable by the owner only.
    QStringList write();

    // The temporary name of a file still being written; such a file that is
    // found later was left by a crash, and may be removed.
    static bool isPartName(const QString &name) { return name.endsWith(PartSuffix); }
    static QString partName(const QString &name) { return name + PartSuffix; }

private:
    struct File
    {
        QString name;
        QByteArray bytes;
    };
    static constexpr QLatin1StringView PartSuffix{".part"};
    // Files open at once; fewer when the process runs short of descriptors.
    static constexpr qsizetype MaxOpenFiles = 256;

    QString m_folder;
    QList<File> m_files;
};
