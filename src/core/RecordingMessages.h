#pragma once

#include "Messages.h"

#include <QList>
#include <QQueue>

// Records every box and answers questions as told, so tests can drive the
// workflows and check what the user would have seen.
class RecordingMessages : public Messages
{
public:
    struct Entry
    {
        Kind kind;
        QString text;
        bool operator==(const Entry &) const = default;
    };

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void information(const QString &text) override;
    bool confirm(const QString &text) override;
    void unexpectedError(const QString &text) override;
    QString chooseFile(const FileChoice &choice) override;
    std::optional<QString> askText(const TextQuestion &question) override;

    // Answers for the next questions, in order; without one a question is
    // answered No and a file choice is cancelled.
    void setNextAnswer(bool yes) { m_answers.enqueue(yes); }
    void setNextFile(const QString &path) { m_files.enqueue(path); }
    // The text the next input box returns; nothing cancels it. Without an
    // answer an input box is cancelled.
    void setNextText(const std::optional<QString> &text) { m_texts.enqueue(text); }
    // The last input box asked, as shown.
    const TextQuestion &lastTextQuestion() const { return m_lastTextQuestion; }
    // The last file choice offered, as shown.
    const FileChoice &lastFileChoice() const { return m_lastFileChoice; }

    const QList<Entry> &entries() const { return m_entries; }
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
    QQueue<bool> m_answers;
    QQueue<QString> m_files;
    QQueue<std::optional<QString>> m_texts;
    TextQuestion m_lastTextQuestion;
    FileChoice m_lastFileChoice;
};
