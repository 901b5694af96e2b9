#pragma once

#include <QString>

// Made once, at the start of the program, before any file is touched: a file operation
// that fails comes back to the program as an error, which it reports in its own words
// with the unsaved changes kept, instead of the system stepping in. On Linux a save that
// meets the file-size limit would otherwise end the run by a signal (SIGXFSZ); on Windows
// a book on a drive without its disk or a failing device would bring up the system's own
// box asking to retry.
void LetFileErrorsReachTheProgram();

// Why the windows' application would find no display, or empty when it will find one, so
// that the program can say so in one line instead of Qt ending it. Qt's X11 and Wayland
// platforms need the environment to name a display; other platforms (offscreen, VNC, ...)
// are taken to have one, and so is every Windows session. platform is -platform's value,
// if any.
QString MissingDisplay(const QString &platform);

// The Qt platform on which the program draws what it shows nobody, a PDF from the command
// line: one that needs no display where a session may have none (offscreen), and on
// Windows, which every session has, Windows' own unless QT_QPA_PLATFORM names another.
QString PlatformForDrawingOnly();

// Lets the program's lines on standard output and standard error reach the console that
// started it. A Windows GUI program has none of its own, so it writes to the console of the
// command prompt it was started from, unless its output goes elsewhere already (a file, a
// pipe); elsewhere standard output is always there.
void ReachStartingConsole();
