#pragma once

#include <functional>

#include <QStringList>
#include <QTextStream>

class Classifier;
class DataFolder;
class MessageList;

// `classify [--explain] [--mailbox N] PATH...`: marks message files as a
// mailbox check would, with the rules and options of the data folder, and
// writes one tab-separated line per message. Nothing is written to disk.
namespace ClassifyCommand {

// 0; 1 when a file could not be read (the others are listed) or the rules
// could not be loaded (nothing is listed); 2 for a wrong command line.
int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err);

// Writes the list, one tab-separated line per message (number, mark, size,
// sender, real name, date, subject), each followed by its explanation lines
// when asked; waits for the classifier's answers. From row `from` on, numbered
// on from firstNumber, for the rows a list gained since it was written.
// `note` adds a line of the caller's own under a row's explanation.
void writeList(const MessageList &list, Classifier &classifier, bool explain, QTextStream &out, int from = 0,
               int firstNumber = 1, const std::function<QString(int row)> &note = {});

// Tells of a failed learned-score store (damaged or locked): the marks were
// given without the score.
void reportLearnerError(const Classifier &classifier, QTextStream &err);

// A message's size as a POP3 server lists it: each bare LF counts as CR LF.
qint64 listedSize(const QByteArray &message);

} // namespace ClassifyCommand
