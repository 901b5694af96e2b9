#pragma once

#include <QString>

// Reads the program's command line: --help and --version, --export and --import
// (ContactCommands.h), --sync (SyncCommand.h), besides the options of Qt's own that the
// windows read. Each is answered on standard output and ends the program with 0 (an export,
// import or sync that fails with 1); an unknown option or any argument but --sync's URL ends
// it with 1 and an error line. Needs no
// display, so it runs before the program's windows can exist. Returns, when the program is
// to start, the Qt platform that -platform asks for (empty when it asks for none).
QString ReadCommandLine(int &argc, char **argv);

// Ends the program with 1 and one line on standard error, in the form that all its error
// lines share: the program's name, a colon and a sentence.
[[noreturn]] void ExitWithError(const QString &sentence);

// The program's name in its error lines: the file name it was called by (argv[0]), which
// ReadCommandLine takes; a program that does not read its command line so names itself.
void NameProgramInErrors(const char *calledAs);

// The sentence with each control character shown as an escape ("\x1b"), so that a name or a
// file name read from a file cannot move the cursor, clear the terminal or ring its bell.
QString WithControlCharactersEscaped(const QString &sentence);

// Prints one line on standard output, at once, its control characters shown as escapes.
void PrintLine(const QString &sentence);
