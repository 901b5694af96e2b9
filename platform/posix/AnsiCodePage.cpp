#include "platform/AnsiCodePage.h"

#include <array>

namespace {

// Bytes 0x80 to 0x9F; the rest of Windows-1252 is ISO 8859-1. The five bytes the code page
// leaves undefined (81 8D 8F 90 9D) map to the C1 control of the same value, as Windows does.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character of each byte.
constexpr std::array<char16_t, 256> CharacterOf = [] {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = (byte >= 0x80 && byte < 0xA0) ? HighControlRange[byte - 0x80] : char16_t(byte);
    return table;
}();

// The byte for a UTF-16 code unit, or -1 when the code page has none.
int byteFor(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (int i = 0; i < int(HighControlRange.size()); ++i) {
        if (HighControlRange[i] == unit)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

namespace AnsiCodePage {

// Without Windows' tables, every code page number stands for Windows-1252.

CodePage number(CodePage)
{
    return Windows1252;
}

bool isAvailable(CodePage codePage)
{
    return codePage == SystemCodePage || codePage == Windows1252;
}

int maxBytesPerCodeUnit(CodePage)
{
    return 1;
}

char16_t *decodeInto(char16_t *out, const char *bytes, qsizetype size, CodePage)
{
    const auto *units = reinterpret_cast<const unsigned char *>(bytes);
    // A text as short as a name is looked up byte by byte: the loop below would spend more
    // on choosing its path than on the bytes.
    if (size < 32) {
        for (qsizetype i = 0; i < size; ++i)
            out[i] = CharacterOf[units[i]];
        return out + size;
    }
    // Most longer texts hold only bytes where the code page agrees with Latin-1, whose code
    // unit is the byte itself: they are copied so, in one loop that vectorises, and only a
    // text with a byte from 0x80 to 0x9F is looked up again byte by byte.
    unsigned differs = 0;
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = units[i];
        differs |= unsigned(units[i] - 0x80u) < 0x20u;
    }
    if (differs) {
        for (qsizetype i = 0; i < size; ++i)
            out[i] = CharacterOf[units[i]];
    }
    return out + size;
}

QString toUnicode(const char *bytes, qsizetype size, CodePage)
{
    QString text(size, Qt::Uninitialized);
    decodeInto(reinterpret_cast<char16_t *>(text.data()), bytes, size);
    return text;
}

char *encodeInto(char *out, const QString &text, CodePage)
{
    const qsizetype count = text.size();
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());

    // Most texts hold only characters where the code page agrees with Latin-1, whose byte is
    // the code unit itself; these two loops vectorise.
    char16_t differs = 0;
    for (qsizetype i = 0; i < count; ++i)
        differs |= char16_t(units[i] > 0xFF) | char16_t(char16_t(units[i] - 0x80) < 0x20);
    if (!differs) {
        for (qsizetype i = 0; i < count; ++i)
            out[i] = char(units[i]);
        return out + count;
    }

    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            *out++ = char(unit);
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1]))
            ++i; // one character, one '?'
        const int byte = byteFor(unit);
        *out++ = byte < 0 ? '?' : char(byte);
    }
    return out;
}

bool canEncode(const QString &text, CodePage)
{
    for (const QChar unit : text) {
        if (byteFor(unit.unicode()) < 0)
            return false;
    }
    return true;
}

} // namespace AnsiCodePage
