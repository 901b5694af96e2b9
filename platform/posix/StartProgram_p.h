#pragma once

#include <QString>
#include <QStringList>

// Looks for an executable as the system does when it starts a command line: first in
// directories (the program's own, in order), then on the search path. Empty when there is none.
QString FindProgram(const QString &name, const QStringList &directories);

// Starts program with its arguments, each handed over as it stands (no shell ever parses
// them), in workingDirectory, and returns without waiting for it. Returns 0 once it runs,
// otherwise the system's error number for why it could not start.
int StartDetachedProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory);
