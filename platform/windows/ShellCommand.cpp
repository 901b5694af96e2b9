#include "platform/ShellCommand.h"

void StartShellCommand(QProcess &process, const QString &commandLine)
{
    // cmd.exe reads its command line as written after /c: no quoting of Qt's may come between.
    process.setProgram(QStringLiteral("cmd.exe"));
    process.setNativeArguments(QStringLiteral("/d /s /c \"%1\"").arg(commandLine));
    process.start();
}
