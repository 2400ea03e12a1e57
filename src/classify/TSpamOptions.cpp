/*
 * Moves the spam options between a TSpamOptions and an IniFile. read() fills every field from its
 * section and key, and falls back to the value a default-constructed TSpamOptions holds when the
 * key is missing, does not parse, or lies outside its range. write() sets every key back as text:
 * flags as "1" or "0", numbers and thresholds as decimal text. The two detection counters are kept
 * as strings, and bumpUnknown() and bumpNonAscii() increment them. merged() joins three copies of
 * the options: it starts from theirs and overlays each option that mine changed from base.
 */
#include "TSpamOptions.h"

#include "IniFile.h"

namespace {

// Any whole number reads as a flag, nonzero meaning true, so "2" gives true and "0" gives false; a
// missing key or text such as "yes" gives fallback.
bool readBool(const IniFile &ini, const char *section, const char *key, bool fallback)
{
    const auto text = ini.value(QLatin1String(section), QLatin1String(key));
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? value != 0 : fallback;
}

// A number outside the range its control offers is as unreadable as a word.
int readInt(const IniFile &ini, const char *section, const char *key, int fallback, int low, int high)
{
    // Out-of-range values are replaced, not clamped: with smallerNum's range of 0 to 100000, both
    // "150000" and "-1" give the default of 100.
    const auto text = ini.value(QLatin1String(section), QLatin1String(key));
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok && value >= low && value <= high ? value : fallback;
}

QString readText(const IniFile &ini, const char *section, const char *key, const QString &fallback)
{
    return ini.value(QLatin1String(section), QLatin1String(key)).value_or(fallback);
}

// A threshold of the learned score: a decimal number from 0.5 to 1; below
// 0.5 it would mark mail the score calls wanted.
double readThreshold(const IniFile &ini, const char *section, const char *key, double fallback)
{
    const auto text = ini.value(QLatin1String(section), QLatin1String(key));
    bool ok = false;
    const double value = text ? text->trimmed().toDouble(&ok) : 0;
    return ok && value >= 0.5 && value <= 1.0 ? value : fallback;
}

void writeBool(IniFile &ini, const char *section, const char *key, bool value)
{
    ini.setValue(QLatin1String(section), QLatin1String(key),
                 value ? QStringLiteral("1") : QStringLiteral("0"));
}

void writeText(IniFile &ini, const char *section, const char *key, const QString &value)
{
    ini.setValue(QLatin1String(section), QLatin1String(key), value);
}

// The count is parsed as a 64-bit number, so "41" becomes "42", and "abc" or an empty string
// becomes "1".
QString bumped(const QString &counter)
{
    bool ok = false;
    const qlonglong value = counter.trimmed().toLongLong(&ok);
    return QString::number((ok ? value : 0) + 1);
}

} // namespace

void TSpamOptions::read(const IniFile &ini)
{
    // Each fallback comes from a default-constructed object, so the defaults are defined once, in
    // the member initializers.
    const TSpamOptions d;
    smallerOn = readBool(ini, "Smaller", "QSmaller", d.smallerOn);
    smallerNum = readInt(ini, "Smaller", "Num", d.smallerNum, 0, 100000);
    smallerCheck = readBool(ini, "Smaller", "Check", d.smallerCheck);
    largerOn = readBool(ini, "Larger", "QLarger", d.largerOn);
    // The two size limits have different ranges: 0 to 100000 bytes for smaller and 0 to 99999999
    // for larger.
    largerNum = readInt(ini, "Larger", "Num", d.largerNum, 0, 99999999);
    largerCheck = readBool(ini, "Larger", "Check", d.largerCheck);
    knownMonitor = readBool(ini, "Known", "QMonitor", d.knownMonitor);
    validDomains = readBool(ini, "Known", "Valid", d.validDomains);
    unknownCheck = readBool(ini, "Known", "Question", d.unknownCheck);
    // Counters are read as raw text and are not validated, so a non-numeric stored value stays as
    // it is until the next bump turns it into "1".
    unknownCount = readText(ini, "Known", "Num", d.unknownCount);
    dnsServer = readText(ini, "Known", "DnsServer", d.dnsServer);
    asciiMonitor = readBool(ini, "Ascii", "QMonitor", d.asciiMonitor);
    asciiQuestion = readBool(ini, "Ascii", "Question", d.asciiQuestion);
    asciiCount = readText(ini, "Ascii", "Num", d.asciiCount);
    // The sensitivity is 0 to 3; any other stored value resets to 0.
    asciiRange = readInt(ini, "Ascii", "Range", d.asciiRange, 0, 3);
    whiteOnly = readBool(ini, "WhiteList", "QOnly", d.whiteOnly);
    learnOn = readBool(ini, "Learn", "QMonitor", d.learnOn);
    learnQuestion = readThreshold(ini, "Learn", "Question", d.learnQuestion);
    learnDeleteOn = readBool(ini, "Learn", "QDelete", d.learnDeleteOn);
    learnDelete = readThreshold(ini, "Learn", "Delete", d.learnDelete);
}

void TSpamOptions::write(IniFile &ini) const
{
    writeBool(ini, "Smaller", "QSmaller", smallerOn);
    // Numbers are written with QString::number, which produces text readInt and readThreshold
    // parse again; learnDelete at 0.995 is written as "0.995".
    writeText(ini, "Smaller", "Num", QString::number(smallerNum));
    writeBool(ini, "Smaller", "Check", smallerCheck);
    writeBool(ini, "Larger", "QLarger", largerOn);
    writeText(ini, "Larger", "Num", QString::number(largerNum));
    writeBool(ini, "Larger", "Check", largerCheck);
    writeBool(ini, "Known", "QMonitor", knownMonitor);
    writeBool(ini, "Known", "Valid", validDomains);
    writeBool(ini, "Known", "Question", unknownCheck);
    writeText(ini, "Known", "Num", unknownCount);
    writeText(ini, "Known", "DnsServer", dnsServer);
    writeBool(ini, "Ascii", "QMonitor", asciiMonitor);
    writeBool(ini, "Ascii", "Question", asciiQuestion);
    writeText(ini, "Ascii", "Num", asciiCount);
    writeText(ini, "Ascii", "Range", QString::number(asciiRange));
    writeBool(ini, "WhiteList", "QOnly", whiteOnly);
    writeBool(ini, "Learn", "QMonitor", learnOn);
    writeText(ini, "Learn", "Question", QString::number(learnQuestion));
    writeBool(ini, "Learn", "QDelete", learnDeleteOn);
    writeText(ini, "Learn", "Delete", QString::number(learnDelete));
}

void TSpamOptions::bumpUnknown()
{
    unknownCount = bumped(unknownCount);
}

void TSpamOptions::bumpNonAscii()
{
    asciiCount = bumped(asciiCount);
}

TSpamOptions TSpamOptions::merged(const TSpamOptions &base, const TSpamOptions &mine,
                                  const TSpamOptions &theirs)
{
    // Because out starts as theirs, an option that mine left unchanged keeps whatever the other
    // copy did to it. Where both copies changed an option, mine wins.
    TSpamOptions out = theirs;
    // The generic lambda takes a pointer to a member, so each option needs only one line. Every
    // field passed to it must support !=.
    const auto take = [&](auto TSpamOptions::*field) {
        if (mine.*field != base.*field)
            out.*field = mine.*field;
    };
    take(&TSpamOptions::smallerOn);
    take(&TSpamOptions::smallerNum);
    take(&TSpamOptions::smallerCheck);
    take(&TSpamOptions::largerOn);
    take(&TSpamOptions::largerNum);
    take(&TSpamOptions::largerCheck);
    take(&TSpamOptions::knownMonitor);
    take(&TSpamOptions::validDomains);
    take(&TSpamOptions::unknownCheck);
    take(&TSpamOptions::dnsServer);
    take(&TSpamOptions::asciiMonitor);
    take(&TSpamOptions::asciiQuestion);
    take(&TSpamOptions::asciiRange);
    take(&TSpamOptions::whiteOnly);
    take(&TSpamOptions::learnOn);
    take(&TSpamOptions::learnQuestion);
    take(&TSpamOptions::learnDeleteOn);
    take(&TSpamOptions::learnDelete);
    // unknownCount and asciiCount are never passed to take, so out keeps theirs for both.
    return out;
}
