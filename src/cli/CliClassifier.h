#pragma once

#include "classify/CaresResolver.h"
#include "classify/Classifier.h"
#include "classify/DomainCheck.h"
#include "classify/KnownSpammerList.h"
#include "classify/SpamSettings.h"
#include "learn/Learner.h"

#include <memory>

class DataFolder;
class MessageList;

// A data folder's rules, options and known list with the classifier over a
// list, as `classify` and `check` both use them. The domain check asks the
// configured server (or the system's resolver) when the options turn it on.
class CliClassifier
{
public:
    CliClassifier(const DataFolder &folder, MessageList &list);

    // The rule files' error text, empty when they loaded.
    const QString &loadError() const { return m_loadError; }

    SpamSettings settings;
    KnownSpammerList known;
    Learner learner;
    Classifier classifier;

private:
    DomainCheck m_domains;
    std::unique_ptr<CaresResolver> m_resolver;
    QString m_loadError;
};
