#pragma once

#include "book/PhoneBookStore.h"
#include "platform/BookLocation.h"

#include <QString>

// The command line's way of moving contacts in and out, for scripts and for many books at
// once: tavorine --export FILE [--format vcard|google|outlook] and tavorine --import FILE,
// each with --book PATH for a book other than the one the program would open. Neither needs
// a display or asks anything: where the window would ask, the import stops, changes nothing
// and says why. Each prints one line on success and returns 0; on failure it prints one
// "tavorine: sentence" line on standard error and returns 1.
struct ContactCommand
{
    enum class Kind { Export, Import };
    Kind kind = Kind::Export;
    QString file;
    QString format; // --export's: vcard, google or outlook; empty: by the file's extension
    QString book;   // a folder, or its PhoneBook.dat; empty: the book the program would open
    // --import's: what to do with characters that the book's file cannot store: refuse (the
    // import adds nothing and names the contacts), nearest (the nearest letters) or
    // question-mark ("?"); empty means refuse.
    QString unstorable;
};

int RunContactCommand(const ContactCommand &command);
