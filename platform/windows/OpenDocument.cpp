#include "platform/OpenDocument.h"

#include <QDir>

#include <windows.h>
#include <shellapi.h>
// The shell's header names its own function ShellExecute too.
#undef ShellExecute

int ShellExecute(WId owner, const QString &verb, const QString &document, const QString &parameters,
                 const QString &directory, int showCommand)
{
    const HWND window = reinterpret_cast<HWND>(owner);
    const std::wstring wideVerb = verb.toLower().toStdWString();
    const std::wstring wideDocument = document.toStdWString();
    const std::wstring wideParameters = parameters.toStdWString();
    const std::wstring wideDirectory = QDir::toNativeSeparators(directory).toStdWString();
    // Whether the page could be shown is the shell's affair, which tells the user itself.
    ShellExecuteW(window, wideVerb.c_str(), wideDocument.c_str(),
                  parameters.isEmpty() ? nullptr : wideParameters.c_str(), wideDirectory.c_str(), showCommand);
    return 0;
}
