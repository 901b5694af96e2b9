#pragma once

#include <QString>
#include <QStringList>

// Where an installed tree keeps the help viewer and the help file, relative to the
// program's own folder, so that the tree may move to another prefix. A build tree or a
// portable folder keeps both beside the program instead, as Windows always does.
extern const QString InstalledViewerDirectory;
extern const QString InstalledHelpDirectory;

// The help file's absolute path: beside the program, or where an installed tree keeps it.
// When it is in neither place, the path beside the program, for the viewer to report.
// On Windows always the path beside the program.
QString HelpFilePath(const QString &programDirectory);

// Starts the help viewer, winhelp, on helpFile without waiting for it; each call starts it
// once more. On Windows it is the winhelp.exe beside the program, started by the command
// line "winhelp " followed by the path, unquoted. Elsewhere it is looked for beside the
// program, then where an installed tree keeps it, then on the search path, and gets the
// path as its one argument. Returns 0, or the system's error number when it could not be
// started.
int StartHelpViewer(const QString &programDirectory, const QString &helpFile);

// The help file that the viewer was started on, from the viewer's arguments (the program's
// name first); empty when they name none. Windows hands a program its command line as one
// text, and the path is all of it after the program's name, blanks and all, as "winhelp "
// and the unquoted path carry it. Elsewhere each argument is whole, and the path is the one
// argument: with none, or more than one, the viewer cannot tell which file is meant.
QString HelpFileOfViewer(const QStringList &arguments);
