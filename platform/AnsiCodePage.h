#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page of the phone book file's texts, as older copies of the program wrote
// them: the Windows system's ANSI code page. Windows-1252, the code page of Western European
// and US systems, stands for it elsewhere. Every one of its 256 bytes has a character, so
// any file decodes and encodes back to the same bytes.
//
// Each function takes the code page as a Windows code page number, by default the system's.
// On Windows any code page the system has can be asked for, double-byte ones too (932 for
// Japanese); elsewhere only Windows-1252 is there, and every number means it.
namespace AnsiCodePage {

using CodePage = unsigned;
constexpr CodePage SystemCodePage = 0; // Windows' CP_ACP
constexpr CodePage Windows1252 = 1252;

// The code page's own number: the system's (Windows' GetACP()) for SystemCodePage, and
// Windows-1252 wherever only that one is there.
CodePage number(CodePage codePage = SystemCodePage);

// Whether the functions below can use the code page here.
bool isAvailable(CodePage codePage);

// The most bytes one UTF-16 code unit takes: 1 for Windows-1252, 2 for double-byte code pages.
int maxBytesPerCodeUnit(CodePage codePage = SystemCodePage);

// Writes the characters of size bytes at out, which has room for size code units (a
// character never takes more code units than bytes), and returns the end of what was written.
char16_t *decodeInto(char16_t *out, const char *bytes, qsizetype size, CodePage codePage = SystemCodePage);

QString toUnicode(const char *bytes, qsizetype size, CodePage codePage = SystemCodePage);
inline QString toUnicode(const QByteArray &bytes, CodePage codePage = SystemCodePage)
{
    return toUnicode(bytes.constData(), bytes.size(), codePage);
}

// Writes the text's bytes at out, which has room for text.size() * maxBytesPerCodeUnit()
// bytes, and returns the end of what was written. Characters the code page cannot hold
// become '?' (canEncode tells beforehand); nothing is ever written in their place by a
// look-alike ("best fit"), which would change the text without a word.
char *encodeInto(char *out, const QString &text, CodePage codePage = SystemCodePage);

// Whether the code page holds every character of the text.
bool canEncode(const QString &text, CodePage codePage = SystemCodePage);

} // namespace AnsiCodePage
