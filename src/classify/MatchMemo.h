#pragma once

#include <QHash>

#include <utility>

// The matches of one rule set for the texts it has seen, so that marking a
// message again (a check marks each message as it arrives and then the whole
// list once more) costs a look-up instead of a scan. The owner clears it
// whenever its rules change; it clears itself when it grows past a bound.
template <typename Key, typename Value> class MatchMemo
{
public:
    // The value for key, made by make(value) the first time.
    template <typename Make> const Value &get(const Key &key, Make &&make)
    {
        if (const auto it = m_entries.constFind(key); it != m_entries.cend())
            return *it;
        Value value;
        make(value);
        return insert(key, std::move(value));
    }
    // Keeps a value made elsewhere, unless the key has one already.
    void put(const Key &key, Value &&value)
    {
        if (!m_entries.contains(key))
            insert(key, std::move(value));
    }
    void clear() { m_entries.clear(); }

private:
    const Value &insert(const Key &key, Value &&value)
    {
        if (m_entries.size() >= MaxEntries)
            m_entries.clear();
        return *m_entries.emplace(key, std::move(value));
    }

    // Far more than one listing holds, so only a program that runs for weeks
    // ever starts over.
    static constexpr qsizetype MaxEntries = 200000;
    QHash<Key, Value> m_entries;
};
