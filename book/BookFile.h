#pragma once

#include "book/BookFormat.h"
#include "book/PhoneBookStore.h"
#include "platform/BookLocation.h" // BookFileName

#include <QString>

#include <optional>

// The phone book file, PhoneBook.dat, on disk; BookFormat.h has its layout.

// What became of a read or a write, for callers that act on more than the sentence.
enum class BookFileOutcome {
    Done,             // the book was read or written
    SavedUnconfirmed, // the file holds the book, but the system could not confirm that it reached the disk
    ChangedOnDisk,    // nothing was written: another program has changed the file since this one read or wrote it
    Unreadable,       // the file cannot be read or is no book this program understands
    UntrustedLink,    // the file is reached through a link that is not followed; error names it and says what to do
    NotSaved,         // nothing was written: the old file is as it was
};

// Why a book could not be read, so that what the user is told to do fits the cause.
enum class UnreadableCause {
    None,          // the outcome is not Unreadable
    InUse,         // another program holds the file and lets no one else read it
    AccessDenied,  // the user may not read it
    NotAFile,      // a folder, a device, a named pipe, a socket: no ordinary file
    LinkToNothing, // a link, or a chain of links, ends where nothing is
    KeepsChanging, // another program wrote it all the while it was read
    TooLarge,      // its records take more than this program holds
    Damaged,       // no book this program understands
    OutOfMemory,   // there was not enough memory to hold it
    ReadFailed,    // the system failed to read it for another reason, which the sentence gives
    UntrustedLink, // with the outcome UntrustedLink: a link on the way is not followed
};

struct BookFileResult
{
    BookFileResult() = default;
    BookFileResult(BookFileOutcome outcome, const QString &error, const FileIdentity &onDisk = {})
        : outcome(outcome), error(error), onDisk(onDisk)
    {
    }

    BookFileOutcome outcome = BookFileOutcome::Done;
    QString error;       // a sentence for the user, unless the outcome is Done or ChangedOnDisk
    FileIdentity onDisk; // with ChangedOnDisk: the file as it is now
    UnreadableCause cause = UnreadableCause::None; // with Unreadable or UntrustedLink: why

    bool ok() const { return outcome == BookFileOutcome::Done; }
    bool saved() const { return ok() || outcome == BookFileOutcome::SavedUnconfirmed; }
};

// The largest book this program opens, and so the largest it saves. The format allows books
// of up to 8.6 GB (32,767 entries of four 65,535-byte texts), but no book that people write
// comes near this; a file whose records span gigabytes is refused at once instead of costing
// minutes and gigabytes of memory before any window shows.
constexpr qint64 LargestBookBytes = qint64(512) << 20;

// Reads directory's PhoneBook.dat into the store: the bytes that the records need and no
// more. The file is named by its absolute path, and nothing here changes the current folder
// or any other state of the process, so a load may run on any thread. A missing file is created empty (readable by its owner alone), without ever emptying one
// that appears meanwhile; when it cannot be created the book is fresh all the same.
// Remembers the file's identity and the bytes read in the store. The identity is taken before and after the
// bytes are read; a file that changes meanwhile is read again, and one that keeps changing
// is refused: a book read while another program wrote it could be a mix of two books, or
// cut short. Fails, leaving the store as it was and creating nothing, on a file that
// cannot be read, that is no ordinary file (a folder, a FIFO, a device; links are
// followed), that is a link to nothing, that is reached through a link that belongs neither
// to root nor to the file's owner, that does not fit in memory, that keeps changing,
// or that is no book this program understands; the program must then not write it.
BookFileResult LoadBook(PhoneBookStore &book, const QString &directory);

// Replaces directory's PhoneBook.dat, named by its absolute path as LoadBook names it, with
// the store, atomically (DurableFile.h tells how; copies of the program take turns), keeping
// the book it replaces as PreviousBookPath(). When
// the file is no longer the one the store last read or wrote (its identity differs, or,
// where size and time are alike, its bytes do), nothing is written and the outcome is
// ChangedOnDisk, with the file as it is now in onDisk; saving again with that as
// agreedToReplace replaces it, unless it has changed once more. A book larger than
// LargestBookBytes is not saved. On success sets FileStamp to SavedFileStamp, clears
// BookChanged and remembers the new file's identity and bytes; when nothing was written, the
// store, the old file and the book kept before stay as they were.
BookFileResult SaveBook(PhoneBookStore &book, const QString &directory,
                        const std::optional<FileIdentity> &agreedToReplace = std::nullopt);

// Where each save of the book in directory keeps the book it replaces: PhoneBook.bak beside
// the book's file, or beside the file at the end of its links (DurableFile.h tells how).
QString PreviousBookPath(const QString &directory);

// Reads the book that the last save in directory replaced into the store, as LoadBook reads
// the book, with that file's identity; fails as LoadBook does, and where there is none, and
// creates nothing.
BookFileResult LoadPreviousBook(PhoneBookStore &book, const QString &directory);

// Saves the book into folders.saveTo as SaveBook does, first making that folder where it is
// missing. A book read from another folder (one the user may not write) is saved into its
// own for the first time, so no book is expected there: one that appeared meanwhile counts
// as ChangedOnDisk. A folder that cannot be made gives NotSaved with the system's reason.
BookFileResult SaveBookInto(PhoneBookStore &book, const BookFolders &folders);
