#pragma once

#include <QString>

// Reads the program's command line: --help and --version, besides the options of Qt's
// own that the windows read. Both are answered on standard output and end the program
// with 0; an unknown option or any argument ends it with 1 and an error line. Needs no
// display, so it runs before the program's windows can exist. Returns, when the program is
// to start, the Qt platform that -platform asks for (empty when it asks for none).
QString ReadCommandLine(int &argc, char **argv);

// Ends the program with 1 and one line on standard error, in the form that all its error
// lines share: the program's name, a colon and a sentence.
[[noreturn]] void ExitWithError(const QString &sentence);

// Why the windows' application would find no display, or empty when it will find one. Qt's
// X11 and Wayland platforms need the environment to name a display; other platforms
// (offscreen, VNC, ...) are taken to have one. platform is -platform's value, if any.
QString MissingDisplay(const QString &platform);
