#pragma once

#include "book/PhoneBookStore.h"

#include <QString>
#include <QVector>

// The phone book file, PhoneBook.dat, in the program's directory:
//   10 bytes   stamp, written as "-09/22/00-", never checked
//    2 bytes   tag: 0 when LastIndex is unset, 2 when a signed 16-bit LastIndex follows
//   records    LastIndex + 1 of them (one when unset), each the four texts Name, Address,
//              Notes, Phones as a 16-bit byte count and that many Windows-1252 bytes
// Integers are little-endian. A read past the end of the file yields zero bytes, so a
// missing or empty file is a book of one blank entry. Bytes after the last record, left
// by older copies of the program that saved in place, are ignored.

inline const QString BookFileName = QStringLiteral("PhoneBook.dat");
inline const QString SavedFileStamp = QStringLiteral("-09/22/00-");
constexpr int MaxTextBytes = 65534;

struct BookFileResult
{
    bool ok = true;
    QString error; // a sentence for the user when ok is false

    static BookFileResult failure(const QString &error) { return {false, error}; }
};

// Makes directory the current directory and reads its PhoneBook.dat into the store,
// creating the file empty when it is missing (a missing file that cannot be created still
// gives a fresh book). Fails, leaving the store as it was, on a file that cannot be read
// or is not a book this program understands; the program must then not write it.
BookFileResult LoadBook(PhoneBookStore &book, const QString &directory);

// Makes directory the current directory and replaces its PhoneBook.dat with the store,
// atomically. Texts the code page cannot hold are written with '?' in their place.
// On success clears BookChanged; on failure the old file and BookChanged stay as they were.
BookFileResult SaveBook(PhoneBookStore &book, const QString &directory);

// The indexes of the entries holding characters that the file's code page cannot store.
QVector<int> EntriesWithUnstorableCharacters(const PhoneBookStore &book);
