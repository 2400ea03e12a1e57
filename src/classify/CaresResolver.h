#pragma once

#include "DomainResolver.h"

#include <memory>

// MX queries through c-ares, driven by the Qt event loop: its sockets are
// watched by socket notifiers and its time-outs by a timer, so nothing blocks
// and no thread is started.
//
// Without a server it uses the system's resolver configuration. With a
// server text ("host", "host:port", "[v6 address]:port") it asks that server
// only, over UDP with c-ares' TCP fallback; a host name is looked up first. A
// server text that cannot be used gives every query no verdict.
class CaresResolver : public DomainResolver
{
    Q_OBJECT
public:
    static constexpr int kDefaultQueryTimeoutMs = 60000;

    explicit CaresResolver(QObject *parent = nullptr);
    explicit CaresResolver(const QString &server, QObject *parent = nullptr);
    ~CaresResolver() override;

    void queryMx(const QString &domain, Callback done) override;
    void cancelAll() override;

    // The longest a query may take before it ends with no verdict; applies to
    // queries started afterwards.
    void setQueryTimeout(int msecs);
    int queryTimeout() const;

    // Why the configured server cannot be used; empty when it can.
    QString serverError() const;

    class Private;

private:
    std::unique_ptr<Private> d;
};
