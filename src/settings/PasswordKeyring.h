#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The mailbox passwords in the desktop keyring (the Secret Service of GNOME
// and KDE's wallet), filed under the account's server and user name. Each
// operation is one asynchronous keyring job that reports once through its
// callback; the window, automatic mode and the command line share this
// class. Nothing ever falls back to a clear-text file: a keyring that is gone
// is a failure the caller reports.
class PasswordKeyring : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        enum Status { Ok, NotFound, Failed };
        Status status = Failed;
        QString password;
        QString reason; // why it failed, for the user
        bool ok() const { return status == Ok; }
    };
    using Done = std::function<void(const Result &)>;

    explicit PasswordKeyring(QObject *parent = nullptr);

    // The name the entries are filed under.
    QString service() const { return m_service; }
    void setService(const QString &service) { m_service = service; }
    // One entry per server and user name; host names are not case-sensitive.
    static QString key(const QString &server, const QString &user);

    // Virtual so that tests can put a scripted keyring in its place.
    virtual void read(const QString &server, const QString &user, Done done);
    virtual void write(const QString &server, const QString &user, const QString &password, Done done);
    // Removing an entry that is not there succeeds.
    virtual void remove(const QString &server, const QString &user, Done done);

    // Jobs started and not yet finished.
    int pending() const { return m_pending; }

private:
    QString m_service = QStringLiteral("Vexilo");
    int m_pending = 0;
};
