/*
 * Formats one reason line per reported match and keeps it only in explanation mode; whyExcept sets
 * the white-list flag around whyAdd so the same formatting yields the white-list prefix, then
 * clears it.
 */
#include "ReasonLines.h"

void ReasonLines::whyAdd(bool isDelete, const QString &name, const QString &condition, const QString &pattern,
                         bool caseSensitive)
{
    if (!m_explainMode)
        return;
    // "Delete" is padded to the width of "Question"; with the extra space added below, lines read
    // like "Question :  Subject Contains \"free\" ".
    const QString prefix = m_whyWhiteList
                               ? QStringLiteral("White List : ")
                               : (isDelete ? QStringLiteral("Delete   : ") : QStringLiteral("Question : "));
    const QString caseText = caseSensitive ? QStringLiteral(" (Case Sensitive)") : QString();
    if (pattern.isEmpty())
        m_lines << prefix + QLatin1Char(' ') + name + QLatin1Char(' ') + condition;
    else
        m_lines << prefix + QLatin1Char(' ') + name + QLatin1Char(' ') + condition + QStringLiteral(" \"") +
                       pattern + QStringLiteral("\" ") + caseText;
}

void ReasonLines::whyExcept(const QString &name, const QString &condition, const QString &pattern,
                            bool caseSensitive)
{
    m_whyWhiteList = true;
    whyAdd(false, name, condition, pattern, caseSensitive);
    m_whyWhiteList = false;
}
