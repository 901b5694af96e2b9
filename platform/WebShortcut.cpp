/*
 * Opens a web address through the shell and reports a failure to reach the opener in a message
 * box.
 */
#include "platform/WebShortcut.h"

#include "platform/Platform.h"

void OpenWebShortcut(QWidget *mainWindow, const QString &address, Platform &platform)
{
    // The program's directory is the working directory, with the "Open" verb and no parameters.
    const int failure = ShellExecute(mainWindow, QStringLiteral("Open"), address, QString(),
                                     platform.ProgramDirectory(), ShowNormal);
    // Any nonzero result is the system's error number, shown as it stands.
    if (failure != 0)
        platform.ShowMessage(mainWindow,
                             QStringLiteral("Something went wrong, but I don't know what!  Error %1").arg(failure));
}
