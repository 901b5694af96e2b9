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
    bool bookReadable = false;   // holds a PhoneBook.dat that the user may read
};

// Asks the system what the user running the program may do in programDirectory. On
// Windows a program is installed when it lies in Program Files (or its x86 twin) or in the
// user's own programs folder, where installers put it; elsewhere when its help file lies in
// an installed tree's data folder rather than beside it.
ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory);

// Whether programDirectory is inside one of installFolders. Names compare as Windows
// compares them, without regard to case or to the kind of slash.
bool IsInInstallFolder(const QString &programDirectory, const QStringList &installFolders);

// The folder that holds the running program's executable, named exactly as the system
// names it (on POSIX a name that is not UTF-8 included, platform/posix/SystemPath_p.h).
QString ExecutableDirectory();

// The user's own folder for the book, which may not exist yet: %APPDATA%\Tavorine on
// Windows, ~/.local/share/Tavorine (or $XDG_DATA_HOME/Tavorine) elsewhere, where the home
// is $HOME when that is an absolute path and the password database's otherwise.
QString UserBookDirectory();

// Whether directory holds a PhoneBook.dat, of whatever kind.
bool HoldsBook(const QString &directory);

// Where the book is read from at start, and where every save writes it.
struct BookFolders
{
    QString readFrom;
    QString saveTo;
};

// The folders of the phone book. It stays beside the program wherever the user may write
// there, so a book in a build tree, a portable folder or a copy of an older installation
// stays where it is. An installed program (in /usr, /opt or ~/.local; on Windows in Program
// Files or %LOCALAPPDATA%\Programs) keeps the book in the user's own data folder instead,
// which may not exist yet, unless a book that the user may write is already beside it: a
// program folder shared by everyone is no place for one person's book, even for a user who
// may write there. A book beside the program that the user may read but not write (a
// read-only mount, a CD, Program Files) is shown as long as the data folder holds none;
// saves write it to the data folder, which is read from then on.
BookFolders ChooseBookFolders(const QString &programDirectory, ProgramFolderAccess access,
                              const QString &userDataDirectory, bool userBookExists);

// The program's folder in the user's data folder: "dataHome/applicationName", or
// "home/.local/share/applicationName" when dataHome (XDG_DATA_HOME) is empty or relative (a
// relative one would name a different folder from every current folder, so freedesktop's
// base directory rules have it ignored).
QString UserDataDirectory(const QString &dataHome, const QString &home, const QString &applicationName);

// Creates the book's folder, and the folders above it, where they are missing; each folder
// it creates may be entered by its owner alone. On POSIX each one is synced to the disk with
// the folder that holds its name, so that a power cut after the first save cannot lose the
// folder that holds the book, and a folder that root creates in another user's folder (root
// running with a user's HOME) belongs to that user. Returns an empty string when the folder
// exists afterwards, otherwise the reason, as a phrase.
QString CreateBookDirectory(const QString &directory);
