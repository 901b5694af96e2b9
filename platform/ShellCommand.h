#pragma once

#include <QProcess>
#include <QString>

// Starts a command line that the user wrote (a password helper, as git's credential helpers
// and vdirsyncer's "fetch" run theirs) through the system's shell: /bin/sh on POSIX,
// cmd.exe on Windows, so that its quoting and pipes mean what they mean in a terminal.
void StartShellCommand(QProcess &process, const QString &commandLine);
