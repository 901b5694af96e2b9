/*
 * Opens an address through the shell, with the main window as owner and the program's directory as
 * working directory, and tells the user the number of any failure.
 */
#include "ui/WebShortcut.h"

#include "platform/OpenDocument.h"
#include "ui/Platform.h"

#include <QWidget>

void OpenWebShortcut(QWidget *mainWindow, const QString &address, Platform &platform)
{
    // With no main window the owner is 0; window() picks the top-level window, whose native handle
    // the shell gets.
    const WId owner = mainWindow ? mainWindow->window()->winId() : 0;
    const int failure = ShellExecute(owner, QStringLiteral("Open"), address, QString(), platform.ProgramDirectory(),
                                     ShowNormal);
    if (failure != 0)
        platform.ShowMessage(mainWindow,
                             QStringLiteral("Something went wrong, but I don't know what!  Error %1").arg(failure));
}
