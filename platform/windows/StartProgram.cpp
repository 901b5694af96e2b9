/*
 * Starts a program through CreateProcessW without waiting for it, in the given working folder and
 * with a normal window, passing the command line through untouched so that the program splits it
 * itself. Both handles that come back are closed at once; a failure returns GetLastError's number.
 */
#include "platform/windows/StartProgram_p.h"

#include <QDir>

#include <windows.h>

int StartDetachedCommandLine(const QString &program, const QString &commandLine, const QString &workingDirectory)
{
    const std::wstring application = QDir::toNativeSeparators(program).toStdWString();
    std::wstring line = commandLine.toStdWString(); // CreateProcessW may write into it
    const std::wstring directory = QDir::toNativeSeparators(workingDirectory).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // With the application named, Windows does not look for the executable in the command line's
    // first word.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        nullptr, directory.c_str(), &startup, &started))
        return int(GetLastError());
    // Nothing waits for the started program or keeps track of it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}
