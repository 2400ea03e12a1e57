#include "CliClassifier.h"

#include "core/DataFolder.h"

CliClassifier::CliClassifier(const DataFolder &folder, MessageList &list)
    : settings(folder.path()), classifier(settings, known, list)
{
    m_loadError = settings.readSettings();
    known.LoadUpKnownList(folder.filePath(KnownSpammerList::fileName()));
    if (settings.options().validDomains) {
        // An empty server means the system's resolver.
        m_resolver = std::make_unique<CaresResolver>(settings.options().dnsServer);
        m_domains.setResolver(m_resolver.get());
        classifier.setDomainCheck(&m_domains);
    }
}
