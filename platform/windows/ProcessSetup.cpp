#include "platform/ProcessSetup.h"

#include <windows.h>

#include <cstdio>

void LetFileErrorsReachTheProgram()
{
    // The call then fails with the system's reason (ERROR_NOT_READY, ...).
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

QString MissingDisplay(const QString &)
{
    return {};
}

QString PlatformForDrawingOnly()
{
    // Unless the environment asks for another, as the tests under Wine ask for offscreen.
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    return asked.isEmpty() ? QStringLiteral("windows") : asked;
}

void ReachStartingConsole()
{
    const auto missing = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    if (!missing(STD_OUTPUT_HANDLE) && !missing(STD_ERROR_HANDLE))
        return; // handed a file or a pipe: the lines go there
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return; // started from the desktop: there is no console to write to
    if (missing(STD_OUTPUT_HANDLE))
        std::freopen("CONOUT$", "w", stdout);
    if (missing(STD_ERROR_HANDLE))
        std::freopen("CONOUT$", "w", stderr);
}
