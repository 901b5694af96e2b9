#pragma once

// Reads the program's command line: --help and --version, besides the options of Qt's
// own that the windows read. Both are answered on standard output and end the program
// with 0; an unknown option or any argument is named on standard error and ends it with 1.
// Needs no display, so it runs before the program's windows can exist. Returns when the
// program is to start.
void ReadCommandLine(int &argc, char **argv);
