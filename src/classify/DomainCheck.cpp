/*
 * Tells whether a mail domain exists, either from two lower-case caches or by an MX query whose
 * definite answers are added to them; answers without a verdict are not kept.
 */
#include "DomainCheck.h"

#include <QTimer>

std::optional<DomainCheck::Verdict> DomainCheck::cached(const QString &domain) const
{
    const QString key = domain.toLower();
    if (m_ok.contains(key))
        return Verdict::Known;
    if (m_bad.contains(key))
        return Verdict::Unknown;
    return std::nullopt;
}

void DomainCheck::query(const QString &domain, std::function<void(Verdict, bool)> done)
{
    if (!m_resolver) {
        // This is deferred through the event loop even here, so done never runs inside query, the
        // same as with a resolver's answer.
        QTimer::singleShot(0, this, [done] { done(Verdict::NoVerdict, false); });
        return;
    }
    const QString key = domain.toLower();
    // The answer may arrive after this object is destroyed; the guarded pointer then makes the
    // callback return without running done.
    QPointer<DomainCheck> self(this);
    m_resolver->queryMx(domain, [self, key, done](DomainResolver::Answer answer) {
        if (!self)
            return;
        switch (answer) {
        case DomainResolver::Answer::HasMx:
        case DomainResolver::Answer::NoMx:
            self->m_ok.insert(key);
            done(Verdict::Known, false);
            return;
        case DomainResolver::Answer::NoSuchDomain: {
            // This is true only the first time: two queries for the same missing domain, answered
            // in turn, give true and then false.
            const bool added = !self->m_bad.contains(key);
            self->m_bad.insert(key);
            done(Verdict::Unknown, added);
            return;
        }
        case DomainResolver::Answer::NoVerdict:
            break;
        }
        done(Verdict::NoVerdict, false);
    });
}

void DomainCheck::cancelAll()
{
    if (m_resolver)
        m_resolver->cancelAll();
}
