#pragma once

#include <QString>

// The help file that a command line names: all of it after the program's name (quoted or
// not) and the blanks that follow that, exactly as it stands, runs of blanks included; a
// path in quotes is the path inside them.
QString HelpFileOfCommandLine(const QString &commandLine);
