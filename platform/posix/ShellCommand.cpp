/*
 * Runs a command line through /bin/sh -c, so the shell parses it.
 */
#include "platform/ShellCommand.h"

void StartShellCommand(QProcess &process, const QString &commandLine)
{
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
}
