/*
 * Each call appends its kind and shown text to the entry list. Then confirm, chooseFile and
 * askText each take the next answer from their own queue, in the order the test queued them. When
 * that queue is empty they answer No, an empty path or a cancel. clear() empties only the entries,
 * so answers queued but not yet asked stay for later calls.
 */
#include "RecordingMessages.h"

void RecordingMessages::error(const QString &text) { m_entries.append({Kind::Error, text}); }
void RecordingMessages::warning(const QString &text) { m_entries.append({Kind::Warning, text}); }
void RecordingMessages::information(const QString &text)
{
    m_entries.append({Kind::Information, text});
}

bool RecordingMessages::confirm(const QString &text)
{
    m_entries.append({Kind::Confirmation, text});
    return m_answers.isEmpty() ? false : m_answers.dequeue();
}

void RecordingMessages::unexpectedError(const QString &text)
{
    m_entries.append({Kind::UnexpectedError, text});
}

QString RecordingMessages::chooseFile(const FileChoice &choice)
{
    m_entries.append({Kind::FileChoice, choice.title});
    m_lastFileChoice = choice;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

std::optional<QString> RecordingMessages::askText(const TextQuestion &question)
{
    m_entries.append({Kind::TextInput, question.caption});
    m_lastTextQuestion = question;
    return m_texts.isEmpty() ? std::nullopt : m_texts.dequeue();
}

QStringList RecordingMessages::texts() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out << e.text;
    return out;
}

QStringList RecordingMessages::texts(Kind kind) const
{
    QStringList out;
    for (const auto &e : m_entries)
        if (e.kind == kind)
            out << e.text;
    return out;
}
