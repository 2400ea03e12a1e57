/*
 * Fuzz entry points push arbitrary bytes through each parser and protocol reader of the program,
 * aborting through require when a promised property fails. Most entries write the bytes to a
 * scratch file or wrap them in a buffer and run the reader. They then rerun or round-trip the
 * result and compare: rule tables mark fixture messages both by index and by scan, options and
 * ciphers are written back and reread, and IMAP responses are read whole and in random pieces. The
 * POP3 and IMAP entries need a QCoreApplication and event loops, which ensureApplication creates
 * once. Process-lifetime statics hold the scratch folder and the fixture copy, and targets lists
 * every entry under the name find looks up.
 */
#include "FuzzEntries.h"

#include "FuzzImapClient.h"
#include "FuzzPop3Socket.h"
#include "activity/ActivityLogReader.h"
#include "activity/ActivityStats.h"
#include "classify/Classifier.h"
#include "classify/IniFile.h"
#include "classify/KnownSpammerList.h"
#include "classify/SpamSettings.h"
#include "classify/TRuleTable.h"
#include "classify/TSpamOptions.h"
#include "imap/ImapCommand.h"
#include "imap/ImapResponseReader.h"
#include "imap/ImapUtf7.h"
#include "mail/HeaderBlock.h"
#include "mail/MailText.h"
#include "mail/MessageBody.h"
#include "mail/MessageList.h"
#include "pop3/Pop3HeaderCache.h"
#include "pop3/TmsRemotePOP.h"
#include "settings/TTextCipher.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzEntries {

void require(bool holds, const char *what)
{
    if (!holds) {
        // abort, not exit or a throw, so that the fuzzer treats the input as a crash and keeps it.
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace FuzzEntries

namespace {

using FuzzEntries::require;

void ensureApplication()
{
    // argc and argv must stay valid for as long as the application object lives, hence static
    // storage.
    static int argc = 1;
    static char name[] = "vexilo-fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the process
}

// A scratch folder that lives as long as the process.
const QString &scratch()
{
    // Static, so the temporary folder, which is removed when the QTemporaryDir is destroyed, lasts
    // until process exit. The path is copied once.
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

void writeFile(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    // The same scratch path is reused for each input; Truncate makes sure nothing of the previous
    // input remains after a shorter write.
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "scratch file writable");
    require(file.write(bytes.data(), bytes.size()) == bytes.size(), "scratch file written");
}

QByteArray readFixture(const QString &path)
{
    QFile file(path);
    // A missing fixture aborts, so a broken fixture setup shows as a failure rather than as empty
    // data.
    require(file.open(QIODevice::ReadOnly), "fixture readable");
    return file.readAll();
}

// The data folder of the classifier fixtures, copied once; the rules entry
// replaces one table and puts it back after each input.
struct Home
{
    QString folder;
    // The original bytes of each fixture file by name, which rules uses to restore the table it
    // overwrote.
    QHash<QString, QByteArray> files;
    // Known-spammer entries parsed once from the fixture list and handed to every classification
    // run.
    QStringList known;
    // Header rows of every .eml fixture in both message folders, in the order they were listed;
    // this is what each run classifies.
    QList<MessageRow> messages;

    Home()
    {
        folder = scratch() + QStringLiteral("/home");
        QDir().mkpath(folder);
        // The fixture root comes from a compile-time macro.
        const QDir fixtures(QStringLiteral(VEXILO_FIXTURES "/classify/home"));
        for (const QString &name : fixtures.entryList(QDir::Files)) {
            files.insert(name, readFixture(fixtures.filePath(name)));
            writeFile(folder + u'/' + name, files.value(name));
        }
        KnownSpammerList list;
        list.LoadUpKnownList(fixtures.filePath(KnownSpammerList::fileName()));
        known = list.entries();
        for (const char *dir : {"/classify/messages", "/mail"}) {
            const QDir messageDir(QStringLiteral(VEXILO_FIXTURES) + QLatin1String(dir));
            for (const QString &name : messageDir.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
                const QByteArray bytes = readFixture(messageDir.filePath(name));
                messages << MessageRow::fromHeader(HeaderBlock::fromMessage(bytes), bytes.size());
            }
        }
    }
};

// Builds a fresh known list and message list from the Home copy, so the two runs share no state,
// marks every message in the given mode and returns the marks row by row. MarkForDeletion and
// Why1Click are required to complete synchronously, since the comparison in rules would otherwise
// read marks that are not yet final.
QList<int> markAll(SpamSettings &settings, const Home &home, bool useIndex)
{
    KnownSpammerList known;
    known.setEntries(home.known);
    MessageList list;
    for (const MessageRow &row : home.messages)
        list.append(row);
    Classifier classifier(settings, known, list);
    classifier.setUseIndex(useIndex);
    classifier.MarkForDeletion(-1);
    require(!classifier.isBusy(), "marking without a domain check finishes at once");
    QList<int> marks;
    for (int i = 0; i < list.count(); ++i) {
        marks << list.mark(i);
        bool explained = false;
        // The explanation text is ignored; only that the callback ran before Why1Click returned is
        // checked.
        classifier.Why1Click(i, [&explained](const QStringList &) { explained = true; });
        require(explained, "an explanation without a domain check comes at once");
    }
    return marks;
}

// Every string in a value tree: as a folder name it decodes to a name that
// encodes and decodes back to itself, and quoted it reads back unchanged.
void checkValues(const QList<ImapValue> &values)
{
    // Recursing first gives nested lists the same checks.
    for (const ImapValue &value : values) {
        checkValues(value.items);
        // The results of text and field are ignored; the calls run those accessors on every node.
        value.text();
        value.field("UID");
        if (!value.isString() && !value.isAtom())
            continue;
        // Only bytes that decode as a folder name are round-tripped, and the decoded names are
        // compared, not the bytes.
        if (const std::optional<QString> name = ImapUtf7::decode(value.bytes))
            require(ImapUtf7::decode(ImapUtf7::encode(*name)) == name, "folder names survive a round trip");
        if (ImapCommand::fitsQuoted(value.bytes)) {
            ImapResponseReader reader;
            // The check below expects X to be taken as the response's name, which leaves the
            // quoted string as the only value.
            reader.feed(QByteArray("* X " + ImapCommand::quoted(value.bytes) + "\r\n"));
            require(reader.hasResponse(), "a quoted argument reads back");
            const ImapResponse back = reader.takeResponse();
            require(back.values.size() == 1 && back.values.front().bytes == value.bytes,
                    "a quoted argument reads back unchanged");
        }
    }
}

QList<ImapResponse> takeAll(ImapResponseReader &reader)
{
    QList<ImapResponse> out;
    // Drains every complete response the reader holds, in order.
    while (reader.hasResponse())
        out << reader.takeResponse();
    return out;
}

// The responses read from the bytes whole are those read from them in
// pieces, and every value in them survives the checks of checkValues.
void readResponses(quint8 options, QByteArrayView wire)
{
    // Bits 0..3: the largest piece, 1 to 4096 bytes; bit 7: bounds small
    // enough for short inputs to reach.
    const qint64 maxLiteral = options & 0x80 ? 1000 : ImapResponseReader::DefaultMaxLiteral;
    const qint64 maxLine = options & 0x80 ? 300 : ImapResponseReader::DefaultMaxLine;
    // qMin caps the shift at 12: low bits 15 still give 4096, and 0 gives 1.
    const qsizetype largest = qsizetype(1) << qMin(options & 0x0f, 12);

    ImapResponseReader whole(maxLiteral, maxLine);
    whole.feed(wire);
    const QList<ImapResponse> expected = takeAll(whole);

    ImapResponseReader pieces(maxLiteral, maxLine);
    QList<ImapResponse> got;
    quint32 state = options;
    for (qsizetype at = 0; at < wire.size();) {
        // A linear congruential generator seeded by the option byte picks the piece sizes, so an
        // input always splits the same way and a crash replays.
        state = state * 1103515245u + 12345u;
        // The high bits of the state modulo largest, plus one, give the size. For example, largest
        // 16 yields 1 to 16, clipped to what is left of the input.
        const qsizetype size = qMin(wire.size() - at, 1 + qsizetype((state >> 16) % quint32(largest)));
        pieces.feed(wire.sliced(at, size));
        at += size;
        // Responses are taken after each piece, as a caller reading a socket would take them.
        got += takeAll(pieces);
    }
    // The checks require the same failure state and error from both readers, the same number of
    // responses, and equal responses in order.
    require(pieces.failed() == whole.failed() && pieces.error() == whole.error(),
            "a failure does not depend on how the bytes arrived");
    require(got.size() == expected.size(), "as many responses in pieces as whole");
    for (qsizetype i = 0; i < got.size(); ++i) {
        require(got[i] == expected[i], "the same responses in pieces as whole");
        checkValues(got[i].values);
        checkValues(got[i].codeArgs);
        // The result is ignored; the call runs message() on every response.
        got[i].message();
    }
}

} // namespace

namespace FuzzEntries {

void rules(QByteArrayView bytes)
{
    // Built on the first input and reused, so the fixture copy is made only once per process.
    static const Home home;
    if (bytes.isEmpty())
        return;
    // The first byte modulo 4 picks the table kind; for example, 0x05 gives kind 1.
    const auto kind = TRuleTable::Kind(quint8(bytes.front()) % 4);
    const QString name = TRuleTable(kind).fileName();
    const QString path = home.folder + u'/' + name;
    writeFile(path, bytes.sliced(1));
    {
        SpamSettings settings(home.folder);
        // The table file is already overwritten here, so the settings are read with the fuzzed
        // table in place.
        settings.readSettings();
        const QList<int> indexed = markAll(settings, home, true);
        const QList<int> scanned = markAll(settings, home, false);
        require(indexed == scanned, "the rule index marks as the plain scan does");
    }
    // Restores the fixture table, so the next input finds the unmodified set apart from its own
    // table.
    writeFile(path, home.files.value(name));
}

void ini(QByteArrayView bytes)
{
    const QString path = scratch() + QStringLiteral("/vexilo.ini");
    const QString again = scratch() + QStringLiteral("/again.ini");
    writeFile(path, bytes);
    IniFile file;
    // A file the loader rejects is not a failure; only loadable files go on to the round trip.
    if (file.load(path) != IniFile::LoadResult::Ok)
        return;
    TSpamOptions options;
    // Reading into options and writing them back into the same IniFile, then saving elsewhere,
    // makes the check compare options reread from the program's own output against the options
    // first read.
    options.read(file);
    options.write(file);
    require(file.save(again), "options saved");
    IniFile reread;
    require(reread.load(again) == IniFile::LoadResult::Ok, "saved options readable");
    TSpamOptions second;
    second.read(reread);
    require(second == options, "options read back as written");
}

void known(QByteArrayView bytes)
{
    const QString path = scratch() + QStringLiteral("/known.lst");
    writeFile(path, bytes);
    KnownSpammerList list;
    list.LoadUpKnownList(path);
    const QStringList entries = list.entries();
    for (const QString &entry : entries) {
        // contains is required only for entries no longer than KeyLength; longer entries are just
        // looked up.
        if (entry.size() <= KnownSpammerList::KeyLength)
            require(list.contains(entry), "every entry is found");
        list.isInKnownList(entry);
    }
    // A bare @ and an empty string run the lookup on degenerate addresses.
    for (const QString &address : {QStringLiteral("bulk@spam.example.net"),
                                   QStringLiteral("ann@junk.example.com"), QStringLiteral("@"), QString()})
        list.isInKnownList(address);
    // Rebuilding from the list's own entries and saving over the scratch file runs the writer; the
    // save's result is not checked.
    list.rebuildFromLines(entries);
    list.saveIfPresent(path);
}

void header(QByteArrayView bytes)
{
    const QByteArray message = bytes.toByteArray();
    const HeaderBlock block = HeaderBlock::fromMessage(message);
    // The names include one with a trailing colon and an empty one, to reach the edge cases of
    // lookup.
    for (QStringView name : {u"Subject", u"From", u"To:", u"Cc", u"Reply-To", u"Date", u"Message-ID", u""}) {
        block.value(name);
        block.has(name);
        MailText::splitAddresses(block.rawValue(name));
    }
    MailText::parseDate(block.value(u"Date"));
    // Every parser on every line, so that none needs the right header name
    // to be reached.
    for (const QString &line : block.lines()) {
        MailText::decodeWords(line);
        MailText::splitAddress(line);
        MailText::parseDate(line);
    }
    MessageRow::fromHeader(block, message.size());
}

void body(QByteArrayView bytes)
{
    // The same bytes go through both readers: first as a whole message, then, decoded as UTF-8, as
    // markup.
    MessageBody::text(bytes.toByteArray());
    MessageBody::htmlToText(QString::fromUtf8(bytes));
}

void cipher(QByteArrayView bytes)
{
    // "key\nhex" when the input holds a line break, else the hex under the
    // program's own key.
    const qsizetype cut = bytes.indexOf('\n');
    // Without a line break the built-in key is used and the whole input is the hex.
    const QByteArray key = cut < 0 ? QByteArrayLiteral("rovt") : bytes.first(cut).toByteArray();
    const QString hex = QString::fromUtf8(cut < 0 ? bytes : bytes.sliced(cut + 1));
    TTextCipher::decipher(hex, QString::fromUtf8(key));
    TTextCipher::decipherBytes(hex, key);
    // A password is text without NUL (a line break is refused before it is
    // stored): its UTF-8 never holds the bytes 0 and 255, which the cipher
    // cannot tell apart.
    QString password = QString::fromUtf8(bytes);
    password.remove(QChar(0));
    // The input's size, cut to one byte, is the third argument, so different inputs use different
    // values.
    const QString stored = TTextCipher::encipher(password, QString::fromUtf8(key), quint8(bytes.size()));
    require(TTextCipher::decipher(stored, QString::fromUtf8(key)) == password,
            "deciphering undoes enciphering");
}

void pop3(QByteArrayView bytes)
{
    ensureApplication();
    if (bytes.isEmpty())
        return;
    // Byte 0: 1 pipelining allowed, 2 process flagged messages after the
    // listing, 4 keep the session, 8 cancel at the first listed header; bits
    // 4..7 flag message i for deletion when bit 4 + i % 4 is set, else every
    // third message for retrieval.
    const quint8 options = quint8(bytes.front());
    // The rest of the input is the server's side, served by FuzzPop3Socket through the feed.
    FuzzPop3Feed feed(bytes.sliced(1));
    // Declared outside the client's block, so it outlives the client, which is given its address.
    Pop3HeaderCache cache;
    {
        TmsRemotePOP client;
        client.Server = QStringLiteral("mail.example.com");
        client.UserName = QStringLiteral("bob");
        client.Password = QStringLiteral("secret");
        // Long: the server never stalls, so a wait that ends only by the
        // time-out is a fault the fuzzer should see as a hang.
        client.TimeOut = 60;
        client.KeepConnected = options & 4;
        client.setPipeliningAllowed(options & 1);
        client.setHeaderCache(&cache);
        client.setSocketFactory([&feed] { return new FuzzPop3Socket(feed); });
        // SingleShotConnection makes the abort happen only at the first header update.
        if (options & 8)
            QObject::connect(
                &client, &TmsRemotePOP::OnNextInfoUpdated, &client, [&client] { client.Abort(); },
                Qt::SingleShotConnection);

        // Starts an operation and waits for finished. done covers a finished emitted during start
        // itself, which would otherwise leave loop.exec waiting for a quit that already happened.
        auto run = [&client](auto start) {
            QEventLoop loop;
            bool done = false;
            const auto connection = QObject::connect(&client, &TmsRemotePOP::finished, &loop, [&] {
                done = true;
                loop.quit();
            });
            start();
            if (!done)
                loop.exec();
            QObject::disconnect(connection);
        };
        run([&client] { client.FetchHeaders(); });
        if (options & 2) {
            // Bits 4 to 7 pick deletions by i % 4. For example, options 0x30 deletes messages with
            // i % 4 of 0 or 1 and retrieves every third of the others.
            for (int i = 0; i < client.RemoteInfo().count(); ++i) {
                if (options & (16 << (i % 4)))
                    client.FlagDelete(i);
                else if (i % 3 == 0)
                    client.FlagRetrieve(i);
            }
            run([&client] { client.ProcessFlagged(); });
        }
        run([&client] { client.Disconnect(); });
    }
    // Objects released with deleteLater during the session are destroyed now, before the next
    // input runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void imap(QByteArrayView bytes)
{
    // Bytes 0 and 1 are option bytes, so an input without both is skipped.
    if (bytes.size() < 2)
        return;
    FuzzImapClient client(quint8(bytes[1]), bytes.sliced(2));
    // The response-reader checks run on the same server bytes before the client session does.
    readResponses(quint8(bytes.front()), client.wire());
    ensureApplication();
    client.run();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void activity(QByteArrayView bytes)
{
    // The US locale reads the 12-hour stamps of old logs; the German one
    // 24-hour stamps and a day-first date.
    for (const QLocale &locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        // Each locale gets its own copy and buffer, because reading consumes the device.
        QByteArray data = bytes.toByteArray();
        QBuffer device(&data);
        require(device.open(QIODevice::ReadOnly), "buffer opens");
        LogRecords records;
        ActivityLogReader reader(locale);
        require(reader.read(device, data.size(), records) == ActivityLogReader::Status::Ok, "a buffer reads");
        // A fixed now makes the tallies independent of the clock.
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0));
        StatsFilter all;
        all.end = now;
        const ActivityTallies tallies = ActivityStats::compute(records, all, now);
        // The tallies are bounded by what was read: no more check rows than checks, and at most
        // ten top senders and domains.
        require(tallies.checkRows.size() <= records.checks.size(), "no more checks pass than were read");
        require(tallies.topSenders.size() <= 10 && tallies.topDomains.size() <= 10, "top ten");
        // A second pass with one mailbox and a start bound runs the filtered path; its result is
        // not checked.
        if (!records.checks.isEmpty()) {
            StatsFilter one = all;
            one.mailbox = records.checks.first().mailbox;
            one.start = QDateTime(QDate(2003, 3, 1), QTime(0, 0));
            ActivityStats::compute(records, one, now);
        }
    }
}

const QList<Target> &targets()
{
    // Each name is also the corpus folder name, and find compares against these names.
    static const QList<Target> all{
        {"rules", rules},   {"ini", ini},   {"known", known}, {"header", header},     {"body", body},
        {"cipher", cipher}, {"pop3", pop3}, {"imap", imap},   {"activity", activity},
    };
    return all;
}

Entry find(QByteArrayView name)
{
    // A linear search that returns nullptr when no name matches.
    for (const Target &target : targets())
        if (name == target.name)
            return target.run;
    return nullptr;
}

} // namespace FuzzEntries
