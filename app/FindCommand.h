#pragma once

#include <QString>

// tavorine --find TEXT [--book PATH]: finds TEXT as the window's Find does (any case, any
// accents, numbers without their separators) in every entry, and prints for each entry
// that holds it the entry's name and the line that holds it, a tab between them, one entry
// a line in the book's order. Returns 0 when any entry holds it, 1 when none does; a book
// that cannot be read ends the program with its error line.
int RunFindCommand(const QString &text, const QString &book);
