#pragma once

#include "classify/HeaderRules.h"
#include "mail/MessageList.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace ClassifyCommand {

// What the list needs of a message file: its header, up to and with the empty
// line that ends it (the whole file when there is none), and its listed size.
struct MessageFile
{
    QByteArray header;
    qint64 listedSize = 0;
};
// Reads the file in blocks, keeping only the header, so memory does not grow
// with the size of the mail. False with the reason when it cannot be read.
bool readMessageFile(const QString &path, MessageFile &message, QString &error);

// Reads message files in order on a thread of its own, and, once given the
// rules, counts each header's rule matches there too: the calling thread
// meanwhile loads the rules, then marks the messages read before. While the
// calling thread waits for messages, the reader leaves the counting to it,
// so that neither thread idles while the other works.
class MessageReader
{
public:
    struct Item
    {
        QString path;
        QString error; // empty when the file was read
        MessageRow row;
        std::optional<HeaderRules::Tally> tally; // for headers read after countWith
    };

    explicit MessageReader(QStringList files);
    ~MessageReader();

    // From now on each header's matches are counted as it is read.
    void countWith(HeaderRules::Counter counter, int mailbox);
    // The next file's item in order; false after the last.
    bool next(Item &item);

private:
    void work(const QStringList &files);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items; // read, not yet taken
    bool m_done = false;
    bool m_stop = false;
    std::atomic<bool> m_waiting = false; // the calling thread waits for items
    std::optional<HeaderRules::Counter> m_counter;
    int m_mailbox = 0;
    std::deque<Item> m_taken; // the calling thread's own
    std::thread m_thread;     // last: it starts once the rest is made
};

} // namespace ClassifyCommand
