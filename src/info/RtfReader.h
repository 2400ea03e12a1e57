#pragma once

#include "RtfDocument.h"

#include <QByteArray>

// Reads the RTF that ordinary editors write: paragraphs and line breaks,
// alignment, bold, italic, underline, strike-through, font sizes, colours,
// hyperlink fields, escaped characters, code pages and Unicode. Pictures,
// objects, style sheets, headers and every other destination it does not
// know are skipped. Text that is not RTF at all is read as plain text, one
// paragraph a line. Never fails: broken input gives what could be read.
namespace RtfReader {

RtfDocument read(const QByteArray &data);

} // namespace RtfReader
