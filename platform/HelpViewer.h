#pragma once

#include <QString>

// The help file, beside the program.
QString HelpFilePath(const QString &programDirectory);

// Starts the help viewer, winhelp, on helpFile without waiting for it; each call starts it
// once more. The viewer is looked for beside the program, then on the search path. Returns
// 0, or the system's error number when it could not be started.
int StartHelpViewer(const QString &programDirectory, const QString &helpFile);
