#pragma once

#include <QByteArrayView>
#include <QList>

// One entry per reader of outside bytes. Each takes any bytes and must return
// without a crash, a sanitizer report, an endless loop or unbounded memory.
// The libFuzzer targets call them (fuzz_main.cpp), and so does the ordinary
// test that replays the seed corpora and the inputs that once failed.
namespace FuzzEntries {

using Entry = void (*)(QByteArrayView bytes);

struct Target
{
    const char *name; // the folder under tests/fuzz/corpus and tests/fuzz/regressions
    Entry run;
};

const QList<Target> &targets();
// A broken promise of the code under test: aborts, so that the fuzzer keeps
// the input.
void require(bool holds, const char *what);
// nullptr for an unknown name.
Entry find(QByteArrayView name);

// Byte 0 picks the table (subject, header, sender, white list); the rest is
// its file. The tables are loaded beside the other fixture files and mark the
// fixture messages, once by the rule index and once by the plain scan.
void rules(QByteArrayView bytes);
// vexilo.ini: read into the spam options, written back, read again.
void ini(QByteArrayView bytes);
// known.lst: loaded, searched, rebuilt from its own lines and saved.
void known(QByteArrayView bytes);
// A message's header block: lines, lookups, RFC 2047 words, addresses, dates.
void header(QByteArrayView bytes);
// A whole message's readable text for the viewer: MIME parts, transfer
// encodings, charsets, and markup made plain.
void body(QByteArrayView bytes);
// A stored password: deciphered with the program's key.
void cipher(QByteArrayView bytes);
// A POP3 server's side of a session (FuzzPop3Socket.h).
void pop3(QByteArrayView bytes);
// An IMAP server's side of a session (from byte 2 on, cut into pieces as for
// POP3) through the response reader, fed in pieces whose sizes byte 0 picks
// (bit 7: small bounds on lines and literals); then the IMAP client against
// it with the options of byte 1 (FuzzImapClient.h).
void imap(QByteArrayView bytes);
// An activity log: read into records under two locales, then every tally
// of the statistics over them, for all mailboxes and for one.
void activity(QByteArrayView bytes);

} // namespace FuzzEntries
