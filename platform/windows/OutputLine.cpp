#include "platform/OutputLine.h"

#include <io.h>
#include <windows.h>

namespace {

// Writes the whole text to a console, or nothing; false when the handle is no console.
bool writeToConsole(HANDLE console, const QString &text)
{
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return false;
    const auto *units = reinterpret_cast<const wchar_t *>(text.utf16());
    for (DWORD done = 0, left = DWORD(text.size()); left > 0; units += done, left -= done) {
        if (!WriteConsoleW(console, units, left, &done, nullptr) || done == 0)
            break; // a console that takes nothing more has nowhere else to go either
    }
    return true;
}

} // namespace

void WriteOutputLine(std::FILE *stream, const QString &line)
{
    // Whatever the C library holds back goes first, so that the lines keep their order.
    std::fflush(stream);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (writeToConsole(handle, line + QLatin1Char('\n')))
        return;
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
