#include "platform/AnsiCodePage.h"

#include <windows.h>

namespace {

// The system's own number for its ANSI code page, so that UTF-8 (which Windows can be set
// to use for it) is told apart.
UINT resolved(AnsiCodePage::CodePage codePage)
{
    return codePage == AnsiCodePage::SystemCodePage ? GetACP() : codePage;
}

// UTF-8 stores every character and takes neither best-fit nor default-character options.
bool isUtf8(UINT codePage)
{
    return codePage == CP_UTF8;
}

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

} // namespace

namespace AnsiCodePage {

CodePage number(CodePage codePage)
{
    return resolved(codePage);
}

bool isAvailable(CodePage codePage)
{
    return IsValidCodePage(resolved(codePage));
}

int maxBytesPerCodeUnit(CodePage codePage)
{
    // A character outside the Basic Multilingual Plane is two code units and at most four bytes.
    CPINFO info{};
    if (!GetCPInfo(resolved(codePage), &info))
        return 4;
    return isUtf8(resolved(codePage)) ? 3 : int(info.MaxCharSize);
}

char16_t *decodeInto(char16_t *out, const char *bytes, qsizetype size, CodePage codePage)
{
    if (size == 0)
        return out;
    // Without MB_ERR_INVALID_CHARS a byte sequence the code page does not define still
    // gives a character, so that any file can be shown.
    const int written = MultiByteToWideChar(resolved(codePage), 0, bytes, int(size), reinterpret_cast<wchar_t *>(out),
                                            int(size));
    return out + written;
}

QString toUnicode(const char *bytes, qsizetype size, CodePage codePage)
{
    QString text(size, Qt::Uninitialized);
    text.truncate(decodeInto(reinterpret_cast<char16_t *>(text.data()), bytes, size, codePage)
                  - reinterpret_cast<const char16_t *>(text.constData()));
    return text;
}

char *encodeInto(char *out, const QString &text, CodePage codePage)
{
    if (text.isEmpty())
        return out;
    const UINT page = resolved(codePage);
    const int room = int(text.size()) * maxBytesPerCodeUnit(codePage);
    const int written = isUtf8(page) ? WideCharToMultiByte(page, 0, wide(text), int(text.size()), out, room, nullptr, nullptr)
                                     : WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide(text), int(text.size()), out,
                                                           room, "?", nullptr);
    return out + written;
}

bool canEncode(const QString &text, CodePage codePage)
{
    if (text.isEmpty())
        return true;
    const UINT page = resolved(codePage);
    if (isUtf8(page))
        return WideCharToMultiByte(page, WC_ERR_INVALID_CHARS, wide(text), int(text.size()), nullptr, 0, nullptr, nullptr)
               > 0;
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide(text), int(text.size()), nullptr, 0, nullptr,
                                         &usedDefault);
    return size > 0 && !usedDefault;
}

} // namespace AnsiCodePage
