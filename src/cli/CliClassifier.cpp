#include "CliClassifier.h"

#include "core/DataFolder.h"

#include <QFileInfo>

CliClassifier::CliClassifier(const DataFolder &folder, MessageList &list)
    : settings(folder.path()), learner(folder.path()), classifier(settings, known, list)
{
    // The learned score is asked only when something was learned: a data
    // folder that never learned gets no empty database from a trial run.
    if (QFileInfo::exists(learner.store().path()))
        classifier.setLearner(&learner);
    m_loadError = settings.readSettings();
    known.LoadUpKnownList(folder.filePath(KnownSpammerList::fileName()));
    if (settings.options().validDomains) {
        // An empty server means the system's resolver.
        m_resolver = std::make_unique<CaresResolver>(settings.options().dnsServer);
        m_domains.setResolver(m_resolver.get());
        classifier.setDomainCheck(&m_domains);
    }
}
