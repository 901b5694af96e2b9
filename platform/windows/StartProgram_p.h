#pragma once

#include <QString>

// Starts program with commandLine as the command line it is given, which Windows hands
// over as one text and the program splits into arguments itself; returns without waiting.
// program is the executable's path; the command line's first word names it only for the
// program's own sake. Returns 0 once it runs, otherwise the system's error number.
int StartDetachedCommandLine(const QString &program, const QString &commandLine, const QString &workingDirectory);
