#pragma once

#include "DomainResolver.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>

// Whether a mail domain exists, remembered for the run of the program:
// domains that resolved (`lbOkDomains`) and domains the name system says do
// not exist (`lbBadDomains`), both in lower case, never saved. An answer that
// gives no verdict (time-out, refusal, network fault) is not remembered, so
// the next message asks again.
class DomainCheck : public QObject
{
    Q_OBJECT
public:
    enum class Verdict { Known, Unknown, NoVerdict };

    explicit DomainCheck(QObject *parent = nullptr) : QObject(parent) {}

    // Without a resolver every domain not in the caches gives no verdict.
    void setResolver(DomainResolver *resolver) { m_resolver = resolver; }
    DomainResolver *resolver() const { return m_resolver; }

    // The remembered verdict, if any.
    std::optional<Verdict> cached(const QString &domain) const;
    // Asks the resolver and remembers a definite answer; done runs later on
    // the event loop (at once with NoVerdict when there is no resolver). The
    // bool says whether this answer newly found the domain unknown.
    void query(const QString &domain, std::function<void(Verdict, bool newlyUnknown)> done);
    void cancelAll();

    const QSet<QString> &lbOkDomains() const { return m_ok; }
    const QSet<QString> &lbBadDomains() const { return m_bad; }

private:
    QPointer<DomainResolver> m_resolver;
    QSet<QString> m_ok;
    QSet<QString> m_bad;
};
