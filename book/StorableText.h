#pragma once

#include <QString>

// A text as the book's code page (AnsiCodePage.h) can store it, for the user who chooses how
// the characters it has no byte for are stored rather than lose the whole text.

// Each character the code page cannot hold becomes "?", as a save writes it.
QString StorableWithQuestionMarks(const QString &text);

// Each character the code page cannot hold becomes the nearest letters it can, as Windows'
// "best fit" does: the letter without its marks ("ś" gives "s", "Ǆ" gives "DZ"), the usual
// spelling of a letter that has no marks to take off ("Ł" gives "L", "ß" gives "ss", "Œ"
// gives "OE"), the plain forms of typographic quotes and dashes; "?" where there is none.
QString StorableWithNearestLetters(const QString &text);
