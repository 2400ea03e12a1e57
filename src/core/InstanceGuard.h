#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per data folder. The first start listens on a local
// socket named after the folder; a later start finds it, asks it to come
// forward and ends. Decided before anything is shown, read or written.
class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    explicit InstanceGuard(const QString &dataFolder, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // True when this is the only program on the folder (it then listens);
    // false when another one runs and has been asked to come forward.
    bool claim();

    QString serverName() const { return m_name; }

    static QString serverNameFor(const QString &dataFolder);
    // Whether a window program runs on the folder, without disturbing it.
    static bool isRunning(const QString &dataFolder);

Q_SIGNALS:
    // A later start asked this program to show its window.
    void activationRequested();

private:
    bool askRunningToComeForward() const;
    void readRequest();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
