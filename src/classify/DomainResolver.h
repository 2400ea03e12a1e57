#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Asks whether a mail domain exists. Only a definite "no such domain" is a
// verdict against it; a time-out, a refused or failed query or a network
// fault gives no verdict.
class DomainResolver : public QObject
{
    Q_OBJECT
public:
    enum class Answer {
        HasMx,        // at least one MX record
        NoMx,         // the domain exists, without MX records
        NoSuchDomain, // NXDOMAIN: the domain does not exist
        NoVerdict,    // time-out, refusal, server failure, network fault
    };
    Q_ENUM(Answer)

    using Callback = std::function<void(Answer)>;

    explicit DomainResolver(QObject *parent = nullptr) : QObject(parent) {}
    ~DomainResolver() override = default;

    // Starts an MX query for the domain (non-ASCII names go out in their
    // ASCII form). The callback runs later on the event loop, never inside
    // this call; at most once.
    virtual void queryMx(const QString &domain, Callback done) = 0;
    // Drops every pending query; their callbacks never run.
    virtual void cancelAll() = 0;
};
