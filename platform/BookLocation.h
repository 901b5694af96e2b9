#pragma once

#include <QString>

// What the user may do in the program's folder.
struct ProgramFolderAccess
{
    bool folderWritable = false; // may create and replace files there
    bool bookWritable = false;   // holds a PhoneBook.dat that the user may write
};

// Asks the system what the user running the program may do in programDirectory.
ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory);

// The folder that holds the phone book. It stays beside the program wherever the user may
// write there, so a book in a build tree, a portable folder or a copy of an older
// installation stays where it is. A program installed for everyone (in /usr or /opt) keeps
// the book in the user's own data folder instead, which may not exist yet.
QString ChooseBookDirectory(const QString &programDirectory, ProgramFolderAccess access,
                            const QString &userDataDirectory);

// Creates the book's folder, and the folders above it, where they are missing. Returns an
// empty string when the folder exists afterwards, otherwise the system's reason.
QString CreateBookDirectory(const QString &directory);
