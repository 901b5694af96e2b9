#pragma once

#include <QString>

// Where an installed tree keeps the help viewer and the help file, relative to the
// program's own folder, so that the tree may move to another prefix. A build tree or a
// portable folder keeps both beside the program instead.
extern const QString InstalledViewerDirectory;
extern const QString InstalledHelpDirectory;

// The help file's absolute path: beside the program, or where an installed tree keeps it.
// When it is in neither place, the path beside the program, for the viewer to report.
QString HelpFilePath(const QString &programDirectory);

// Starts the help viewer, winhelp, on helpFile without waiting for it; each call starts it
// once more. The viewer is looked for beside the program, then where an installed tree
// keeps it, then on the search path. Returns 0, or the system's error number when it
// could not be started.
int StartHelpViewer(const QString &programDirectory, const QString &helpFile);
