#pragma once

#include <QString>

// What the user may do in the program's folder.
struct ProgramFolderAccess
{
    bool folderWritable = false; // may create and replace files there
    bool bookWritable = false;   // holds a PhoneBook.dat that the user may write
    bool installed = false;      // the program is part of an installed tree, not a folder of its own
};

// Asks the system what the user running the program may do in programDirectory.
ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory);

// The folder that holds the phone book. It stays beside the program wherever the user may
// write there, so a book in a build tree, a portable folder or a copy of an older
// installation stays where it is. An installed program (in /usr, /opt or ~/.local) keeps
// the book in the user's own data folder instead, which may not exist yet, unless a book
// that the user may write is already beside it: a program folder shared by everyone is no
// place for one person's book, even for a user who may write there.
QString ChooseBookDirectory(const QString &programDirectory, ProgramFolderAccess access,
                            const QString &userDataDirectory);

// Creates the book's folder, and the folders above it, where they are missing. Returns an
// empty string when the folder exists afterwards, otherwise the system's reason.
QString CreateBookDirectory(const QString &directory);
