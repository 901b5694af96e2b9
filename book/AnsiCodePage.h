#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page that the phone book file and older copies of the program use:
// Windows-1252, as on Western European and US Windows systems. Every one of the 256
// bytes has a character, so any file decodes and encodes back to the same bytes.
namespace AnsiCodePage {

QString toUnicode(const char *bytes, qsizetype size);

// Writes the characters of size bytes at out, which has room for size code units (a byte is
// always one), and returns the end of what was written.
char16_t *decodeInto(char16_t *out, const char *bytes, qsizetype size);
inline QString toUnicode(const QByteArray &bytes) { return toUnicode(bytes.constData(), bytes.size()); }

// Characters the code page cannot hold become '?', one for each character
// (a character outside the Basic Multilingual Plane counts as one).
QByteArray fromUnicode(const QString &text);

// Writes the text's bytes at out, which has room for text.size() bytes (a character never
// takes more than one), and returns the end of what was written.
char *encodeInto(char *out, const QString &text);

bool canEncode(const QString &text);

} // namespace AnsiCodePage
