#pragma once

#include "platform/BookLocation.h"

#include <QString>

class PhoneBookStore;

// The book that a command line's --book names: the folder itself, or the one that holds the
// PhoneBook.dat it names; without --book, the window's. Anything else ends the program
// with an error line.
BookFolders BookFoldersOf(const QString &book);

// The book read from its folder, or the program ended with the reason it cannot be read.
PhoneBookStore LoadedBook(const QString &directory);
