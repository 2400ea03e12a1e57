#pragma once

#include <QString>

class IniFile;

// The spam options kept in "vexilo.ini". Member names follow the keys;
// comments name the section. A new option also goes into read(), write()
// and merged().
struct TSpamOptions
{
    // [Smaller]
    bool smallerOn = false;   // QSmaller
    int smallerNum = 100;     // Num, bytes
    bool smallerCheck = true; // Check: true the check mark, false the question mark
    // [Larger]
    bool largerOn = false;   // QLarger
    int largerNum = 20000;   // Num, bytes
    bool largerCheck = true; // Check
    // [Known]
    bool knownMonitor = true;  // QMonitor: compare senders with the known-spammer list
    bool validDomains = false; // Valid: check that the sender's domain exists
    bool unknownCheck = false; // Question: true gives the check mark (despite the key's name)
    QString unknownCount = QStringLiteral("0"); // Num: unknown domains detected
    QString dnsServer; // DnsServer: "host" or "host:port"; empty for the system's resolver
    // [Ascii]
    bool asciiMonitor = true;                 // QMonitor: check for non-English characters
    bool asciiQuestion = true;                // Question: true the question mark, false the check mark
    QString asciiCount = QStringLiteral("0"); // Num: messages with non-English characters detected
    int asciiRange = 0;                       // Range: sensitivity 0..3
    // [WhiteList]
    bool whiteOnly = false; // QOnly: only white-listed senders are accepted
    // [Learn]
    bool learnOn = true;         // QMonitor: the learned score marks mail no rule marked
    double learnQuestion = 0.90; // Question: the score that gives the question mark
    bool learnDeleteOn = false;  // QDelete: a score of at least learnDelete gives the check mark
    double learnDelete = 0.995;  // Delete

    static QString fileName() { return QStringLiteral("vexilo.ini"); }

    // Every key with its default where missing or unreadable.
    void read(const IniFile &ini);
    // Every key; other keys of the file stay.
    void write(IniFile &ini) const;

    // One more detection; a counter that is not a number counts as 0.
    void bumpUnknown();
    void bumpNonAscii();

    // theirs with every option mine changed from base set as in mine; the two
    // counters are theirs (they are added up by the caller).
    static TSpamOptions merged(const TSpamOptions &base, const TSpamOptions &mine,
                               const TSpamOptions &theirs);

    bool operator==(const TSpamOptions &) const = default;
};
