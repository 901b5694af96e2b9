#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The phone book's file, in whichever folder holds it.
inline const QString BookFileName = QStringLiteral("PhoneBook.dat");

// What the user may do in the program's folder.
struct ProgramFolderAccess
{
    bool folderWritable = false; // may create and replace files there
    bool bookWritable = false;   // holds a PhoneBook.dat that the user may write
    bool installed = false;      // the program is part of an installed tree, not a folder of its own
};

// Asks the system what the user running the program may do in programDirectory. On
// Windows a program is installed when it lies in Program Files (or its x86 twin) or in the
// user's own programs folder, where installers put it; elsewhere when its help file lies in
// an installed tree's data folder rather than beside it.
ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory);

// Whether programDirectory is inside one of installFolders. Names compare as Windows
// compares them, without regard to case or to the kind of slash.
bool IsInInstallFolder(const QString &programDirectory, const QStringList &installFolders);

// The user's own folder for the book, which may not exist yet: %APPDATA%\Tavorine on
// Windows, ~/.local/share/Tavorine (or $XDG_DATA_HOME/Tavorine) elsewhere.
QString UserBookDirectory();

// The folder that holds the phone book. It stays beside the program wherever the user may
// write there, so a book in a build tree, a portable folder or a copy of an older
// installation stays where it is. An installed program (in /usr, /opt or ~/.local; on
// Windows in Program Files or %LOCALAPPDATA%\Programs) keeps the book in the user's own
// data folder instead, which may not exist yet, unless a book that the user may write is
// already beside it: a program folder shared by everyone is no place for one person's
// book, even for a user who may write there.
QString ChooseBookDirectory(const QString &programDirectory, ProgramFolderAccess access,
                            const QString &userDataDirectory);

// The program's folder in the user's data folder: "$XDG_DATA_HOME/applicationName", or
// "home/.local/share/applicationName" when XDG_DATA_HOME is unset, empty or relative (a
// relative one would name a different folder from every current folder, so freedesktop's
// base directory rules have it ignored).
QString UserDataDirectory(const QByteArray &xdgDataHome, const QString &home, const QString &applicationName);

// Creates the book's folder, and the folders above it, where they are missing; each folder
// it creates may be entered by its owner alone. Returns an empty string when the folder
// exists afterwards, otherwise the reason, as a phrase.
QString CreateBookDirectory(const QString &directory);
