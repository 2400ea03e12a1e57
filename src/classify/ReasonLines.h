#pragma once

#include <QStringList>

// The reason lines of one explanation. Every test of the pipeline reports its
// match here; outside explanation mode nothing is kept.
class ReasonLines
{
public:
    explicit ReasonLines(bool explainMode = false) : m_explainMode(explainMode) {}

    bool explainMode() const { return m_explainMode; }
    const QStringList &lines() const { return m_lines; }
    void append(const QString &line) { m_lines << line; }

    void whyAdd(bool isDelete, const QString &name, const QString &condition, const QString &pattern,
                bool caseSensitive);
    // A white-list match: the line carries the white-list prefix.
    void whyExcept(const QString &name, const QString &condition, const QString &pattern, bool caseSensitive);

private:
    bool m_explainMode;
    bool m_whyWhiteList = false;
    QStringList m_lines;
};
