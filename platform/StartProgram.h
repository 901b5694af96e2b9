#pragma once

#include <QString>
#include <QStringList>

// Looks for an executable as the system does when it starts a command line: first in
// directory (the program's own), then on the search path. Empty when there is none.
QString FindProgram(const QString &name, const QString &directory);

// Starts program with its arguments, each handed over as it stands (no shell ever parses
// them), in workingDirectory, and returns without waiting for it. Returns 0 once it runs,
// otherwise the system's error number for why it could not start.
int StartDetachedProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory);
