#include "platform/WebShortcut.h"

#include <QDir>
#include <QWidget>

#include <windows.h>
#include <shellapi.h>
// The shell's header names its own function ShellExecute too.
#undef ShellExecute

int ShellExecute(QWidget *owner, const QString &verb, const QString &document, const QString &parameters,
                 const QString &directory, int showCommand)
{
    const HWND window = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    const std::wstring wideVerb = verb.toLower().toStdWString();
    const std::wstring wideDocument = document.toStdWString();
    const std::wstring wideParameters = parameters.toStdWString();
    const std::wstring wideDirectory = QDir::toNativeSeparators(directory).toStdWString();
    // Whether the page could be shown is the shell's affair, which tells the user itself.
    ShellExecuteW(window, wideVerb.c_str(), wideDocument.c_str(),
                  parameters.isEmpty() ? nullptr : wideParameters.c_str(), wideDirectory.c_str(), showCommand);
    return 0;
}
