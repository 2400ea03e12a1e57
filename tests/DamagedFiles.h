#pragma once

#include <QByteArray>
#include <QList>

// The ways a text file that users can edit arrives damaged: by hand, by
// another program, by a write that was cut short. Each is made from a sound
// file, so a reader's test shows it loads what it can and carries on.
namespace DamagedFiles {

struct Damage
{
    const char *name;
    QByteArray bytes;
};

// Inserts `what` before position i when that does not split a CR LF pair.
inline void insertBetweenLineEnds(QByteArray &bytes, qsizetype i, const QByteArray &what)
{
    if (i > 0 && i < bytes.size() && bytes.at(i - 1) == '\r' && bytes.at(i) == '\n')
        ++i;
    bytes.insert(i, what);
}

inline QList<Damage> of(const QByteArray &sound)
{
    QByteArray ended = sound;
    while (ended.endsWith('\n') || ended.endsWith('\r'))
        ended.chop(1);
    QByteArray cut = ended;
    cut.chop((cut.size() - (cut.lastIndexOf('\n') + 1)) / 2);

    QByteArray nul = sound;
    for (qsizetype i = nul.size() - 2; i > 0; i -= 7)
        insertBetweenLineEnds(nul, i, QByteArray(1, '\0'));

    QByteArray invalid = sound;
    // A lone continuation byte, a cut sequence, bytes never valid, an encoded surrogate.
    insertBetweenLineEnds(invalid, invalid.size() / 2, "\x80\xC3(\xFF\xFE\xED\xA0\x80");

    // The last line made 50 MB long, without a line end.
    QByteArray huge = ended;
    huge.append(QByteArray(50 * 1024 * 1024, 'x'));

    return {{"0-byte file", {}},        {"cut last line", cut}, {"NUL bytes", nul},
            {"invalid UTF-8", invalid}, {"50 MB line", huge},   {"only line ends", "\r\n\n\r\r\n"}};
}

} // namespace DamagedFiles
