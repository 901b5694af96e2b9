#pragma once

#include "book/BookFormat.h"
#include "book/PhoneBookStore.h"

#include <QString>

// The phone book file, PhoneBook.dat, on disk; BookFormat.h has its layout.

inline const QString BookFileName = QStringLiteral("PhoneBook.dat");

// What became of a read or a write, for callers that act on more than the sentence.
enum class BookFileOutcome {
    Done,       // the book was read or written
    Unreadable, // the file cannot be read or is no book this program understands
    NotSaved,   // nothing was written: the old file is as it was
    DiskFull,   // nothing was written, for want of room on the disk
};

struct BookFileResult
{
    BookFileOutcome outcome = BookFileOutcome::Done;
    QString error; // a sentence for the user unless the outcome is Done

    bool ok() const { return outcome == BookFileOutcome::Done; }
};

// Makes directory the current directory and reads its PhoneBook.dat into the store,
// creating the file empty when it is missing (a missing file that cannot be created still
// gives a fresh book). Fails, leaving the store as it was, on a file that cannot be read
// or is not a book this program understands; the program must then not write it.
BookFileResult LoadBook(PhoneBookStore &book, const QString &directory);

// Makes directory the current directory and replaces its PhoneBook.dat with the store,
// atomically. On success sets FileStamp to SavedFileStamp and clears BookChanged; when
// nothing was written, the store and the old file stay as they were.
BookFileResult SaveBook(PhoneBookStore &book, const QString &directory);
