#include "book/BookFile.h"

#include "platform/BookFileAccess.h"
#include "platform/DurableFile.h"
#include "platform/LargeMemory.h"
#include "platform/SystemError.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using BookFileAccess::FileKind;
using BookFileAccess::ReadableFile;
using BookFileAccess::SystemError;

// Reads that find the file changed between their start and their end before it counts as
// still changing, and the pause before each new read, so that a writer can finish.
constexpr int ReadAttempts = 5;
constexpr int PauseBetweenReadsMs = 20;

// How long a file that ends before its records must have been left alone to count as one
// that does: a writer that empties the file and writes it again, stopped part-way by a
// busy machine, leaves such a file for a moment.
constexpr int ShortFileQuietMs = 1000;

// A file larger than this is walked by its length fields before any of it is held, so that
// the whole book is asked of memory at once and a book too large for it is told at once.
// Any real book is smaller: a full one of 250-byte texts is about 33 MB.
constexpr qint64 WalkFieldsAbove = qint64(64) << 20;

constexpr qint64 LargestBookHeld = LargestBookBytes;

QString describe(const QString &path) { return QDir::toNativeSeparators(path); }

BookFileResult refused(UnreadableCause cause, const QString &sentence)
{
    BookFileResult result(BookFileOutcome::Unreadable, sentence);
    result.cause = cause;
    return result;
}

BookFileResult unreadable(UnreadableCause cause, const QString &path, const QString &why)
{
    return refused(cause, QStringLiteral("The phone book \"%1\" cannot be read: %2").arg(describe(path), why));
}

// A failure the system reported, with its reason.
BookFileResult unreadable(const QString &path, const SystemError &error)
{
    UnreadableCause cause = UnreadableCause::ReadFailed;
    switch (CauseOfSystemError(error.number)) {
    case SystemErrorCause::InUse:
        cause = UnreadableCause::InUse;
        break;
    case SystemErrorCause::AccessDenied:
        cause = UnreadableCause::AccessDenied;
        break;
    case SystemErrorCause::Other:
        break;
    }
    return unreadable(cause, path, error.reason + '.');
}

BookFileResult notABook(const QString &path, const QString &what)
{
    return refused(UnreadableCause::Damaged, QStringLiteral("\"%1\" is not a phone book this program can read: %2 "
                                                            "The file has been left as it is.")
                                                 .arg(describe(path), what));
}

BookFileResult linkToNothing(const QString &path, const QString &target)
{
    return refused(UnreadableCause::LinkToNothing,
                   QStringLiteral("The phone book \"%1\" is a link to \"%2\", which does not exist. Nothing has "
                                  "been created; put the book back there, or remove the link to start a new book.")
                       .arg(describe(path), describe(target)));
}

BookFileResult untrustedLink(const QString &path, const QString &link, const QString &target)
{
    BookFileResult result(
        BookFileOutcome::UntrustedLink,
            QStringLiteral("The phone book \"%1\" is reached through the link \"%2\" to \"%3\", which belongs "
                           "neither to the owner of the file it leads to nor to the administrator (root). Tavorine "
                           "does not follow such a link, so that no one can make it write a file they may not write "
                           "themselves. Nothing has been read or written; let the file's owner make the link, or "
                           "remove it.")
                .arg(describe(path), describe(link), describe(target)));
    result.cause = UnreadableCause::UntrustedLink;
    return result;
}

QString notAnOrdinaryFile(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder:
        return QStringLiteral("it is a folder.");
    case FileKind::NamedPipe:
        return QStringLiteral("it is a named pipe (FIFO), not an ordinary file.");
    case FileKind::Socket:
        return QStringLiteral("it is a socket, not an ordinary file.");
    case FileKind::Device:
        return QStringLiteral("it is a device, not an ordinary file.");
    case FileKind::Ordinary:
    case FileKind::Other:
        break;
    }
    return QStringLiteral("it is not an ordinary file.");
}

// Reads the file from fileOffset + offset on into bytes from offset on, until they are full
// or the file ends; returns false when the read fails. bytes then ends where the file did.
bool readInto(ReadableFile &file, QByteArray &bytes, qsizetype offset, qint64 fileOffset, SystemError &error)
{
    while (offset < bytes.size()) {
        const qint64 got = file.readAt(fileOffset + offset, bytes.data() + offset, bytes.size() - offset, error);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        offset += got;
    }
    bytes.resize(offset);
    return true;
}

// Reads the bytes that the book's records need; a file that ends early gives what it
// holds, and ended then says so. Returns false when the read fails, or when the records take
// more than LargestBookHeld, also in a file that grows past it while it is read: then size
// says how much at least, and nothing is held.
//
// What the walk says is needed is only a floor (it counts each text not yet reached as
// empty), so each read takes as much again as that floor, within the file: a book is read in
// a few reads instead of hundreds, and bytes past its records cost at most its own size
// before they are cut off. A file small enough to read before its extent is known bounds
// what is read, so the bytes get one piece of memory of its size at the start and are never
// moved as they grow; memory that the book leaves unused is handed back at the end.
bool readBookBytes(ReadableFile &file, qint64 fileSize, QByteArray &bytes, bool &ended, qint64 &size,
                   SystemError &error)
{
    BookExtent extent;
    if (fileSize <= WalkFieldsAbove) {
        bytes.reserve(LargeBufferCapacity(qsizetype(fileSize)));
        PreferLargePages(bytes.constData(), bytes.capacity());
    }
    qsizetype needed;
    while ((needed = extent.bytesNeeded(bytes)) > bytes.size()) {
        // The size taken at the start bounds nothing once the file grows while it is read:
        // what the records need so far is the measure then.
        if (needed > LargestBookHeld) {
            size = needed;
            return false;
        }
        const qsizetype had = bytes.size();
        if (fileSize > WalkFieldsAbove && extent.headerWalked()) {
            // The rest is measured before it is read, and held in one piece of memory of the
            // book's size, the zeros of a short file's missing bytes included.
            size = extent.finishWalk(fileSize, [&](qint64 offset, char field[2]) {
                return file.readAt(offset, field, 2, error) >= 0;
            });
            if (size < 0 || size > LargestBookHeld)
                return false;
            QByteArray whole(qsizetype(size), Qt::Uninitialized);
            std::copy(bytes.cbegin(), bytes.cend(), whole.data());
            bytes = std::move(whole);
            bytes.truncate(qsizetype(std::max<qint64>(had, std::min(size, fileSize))));
            if (!readInto(file, bytes, had, 0, error))
                return false;
            ended = bytes.size() < size;
            bytes.append(size - bytes.size(), '\0');
            return true;
        }
        bytes.resize(std::max<qint64>(needed, std::min<qint64>(fileSize, 2 * qint64(needed))));
        if (!readInto(file, bytes, had, 0, error))
            return false;
        if (bytes.size() < needed) {
            ended = true;
            return true;
        }
    }
    bytes.truncate(needed);
    bytes.squeeze();
    return true;
}

// What a load does where there is no file.
enum class WhereMissing { CreateEmpty, Refuse };

BookFileResult loadFile(PhoneBookStore &book, const QString &path, WhereMissing missing = WhereMissing::CreateEmpty)
{
    using BookFileAccess::Opening;
    QByteArray bytes;
    FileIdentity identity;
    for (int attempt = 0;; ++attempt) {
        if (attempt == ReadAttempts)
            return unreadable(UnreadableCause::KeepsChanging, path,
                              QStringLiteral("it kept changing while it was read; another program may be writing "
                                             "it. Nothing has been loaded. Close that program, or wait until it has "
                                             "finished, and start Tavorine again."));
        if (attempt > 0)
            BookFileAccess::pauseBeforeReadingAgain(PauseBetweenReadsMs * attempt);
        Opening opening = BookFileAccess::openForReading(path);
        if (opening.outcome == Opening::Missing && missing == WhereMissing::Refuse)
            return unreadable(UnreadableCause::ReadFailed, path, QStringLiteral("it does not exist."));
        if (opening.outcome == Opening::Missing) {
            // The book is fresh, and an empty file is left in its place; when the file
            // cannot be created the book is fresh all the same. A file that appears
            // meanwhile is read, never emptied.
            SystemError ignored;
            if (BookFileAccess::createEmpty(path, identity, ignored) == BookFileAccess::Creation::AlreadyThere)
                continue;
            bytes.clear();
            break;
        }
        switch (opening.outcome) {
        case Opening::LinkToNothing:
            return linkToNothing(path, opening.linkEnd);
        case Opening::UntrustedLink:
            return untrustedLink(path, opening.link, opening.linkEnd);
        case Opening::NotAnOrdinaryFile:
            return unreadable(UnreadableCause::NotAFile, path, notAnOrdinaryFile(opening.kind));
        case Opening::Failed:
            return unreadable(path, opening.error);
        case Opening::Missing:
        case Opening::Opened:
            break;
        }
        // What was read is a book only when the file was the same before and after. A file
        // that ends before its records may be one that a writer has emptied and not yet
        // written again: it is taken only when it stays so for a moment.
        const std::optional<FileIdentity> before = opening.file->identity();
        if (!before)
            continue;
        SystemError error;
        bytes.clear();
        bool ended = false;
        qint64 size = 0;
        if (!readBookBytes(*opening.file, before->size, bytes, ended, size, error)) {
            if (size > LargestBookHeld) {
                // A file that grew past the limit while it was read is known only to pass it.
                const QString taken = size >> 20 > LargestBookHeld >> 20
                                          ? QString::number(size >> 20)
                                          : QStringLiteral("more than %1").arg(LargestBookHeld >> 20);
                return unreadable(UnreadableCause::TooLarge, path,
                                  QStringLiteral("its records take %1 MB, and this program holds books of up to %2 "
                                                 "MB. The file has been left as it is.")
                                      .arg(taken)
                                      .arg(LargestBookHeld >> 20));
            }
            return unreadable(path, error);
        }
        if (opening.file->identity(ended ? ShortFileQuietMs : 0) == before) {
            identity = *before;
            break;
        }
    }

    // The store keeps the bytes it parsed, so holding them as read costs nothing more.
    const QByteArray asRead = bytes;
    QString problem;
    if (!ParseBook(std::move(bytes), book, &problem))
        return notABook(path, problem);
    book.BookFileIdentity = identity;
    book.BookFileBytes = asRead;
    return {};
}

// The book's file in directory, by its absolute path.
QString bookFilePath(const QString &directory)
{
    return QDir(QDir(directory).absolutePath()).filePath(BookFileName);
}

// RefusedLink: the file is reached through a link the replacement will not follow, and
// refuses, naming it.
enum class Sameness { Same, Changed, Unreadable, RefusedLink };

// Whether the file at path, which has the size and time the store last saw, still holds the
// bytes the store last read or wrote. A write of the same size within one tick of a coarse
// clock (FAT's two seconds, a network share's) leaves size and time as they were; only the
// bytes tell it. Read in pieces, so that the check costs one read of the book and no second
// copy of it. With Unreadable, why says why.
Sameness comparedWithLastSeen(const QString &path, const QByteArray &seen, qint64 fileSize, QString &why)
{
    constexpr qsizetype Piece = qsizetype(4) << 20;
    const BookFileAccess::Opening opening = BookFileAccess::openForReading(path);
    if (opening.outcome == BookFileAccess::Opening::UntrustedLink)
        return Sameness::RefusedLink;
    if (opening.outcome != BookFileAccess::Opening::Opened) {
        why = opening.outcome == BookFileAccess::Opening::Failed ? opening.error.reason
                                                                 : QStringLiteral("it is no longer an ordinary file");
        return Sameness::Unreadable;
    }
    // A book read short of its records holds zeros past the file's end, which are not in it.
    const qsizetype compared = qsizetype(std::min<qint64>(seen.size(), fileSize));
    QByteArray piece;
    SystemError error;
    for (qsizetype offset = 0; offset < compared; offset += piece.size()) {
        piece.resize(std::min(Piece, compared - offset));
        const qsizetype wanted = piece.size();
        if (!readInto(*opening.file, piece, 0, offset, error)) {
            why = error.reason;
            return Sameness::Unreadable;
        }
        if (piece.size() < wanted || std::memcmp(piece.constData(), seen.constData() + offset, size_t(wanted)) != 0)
            return Sameness::Changed;
    }
    return Sameness::Same;
}

} // namespace

BookFileResult LoadBook(PhoneBookStore &book, const QString &directory)
{
    const QString path = bookFilePath(directory);
    try {
        return loadFile(book, path);
    } catch (const std::bad_alloc &) {
        return unreadable(UnreadableCause::OutOfMemory, path,
                          QStringLiteral("there is not enough memory to hold it."));
    }
}

BookFileResult SaveBook(PhoneBookStore &book, const QString &directory,
                        const std::optional<FileIdentity> &agreedToReplace)
{
    const QString path = bookFilePath(directory);

    QString problem;
    std::optional<QByteArray> bytes;
    try {
        bytes = SerialiseBook(book, &problem);
    } catch (const std::bad_alloc &) {
        return {BookFileOutcome::NotSaved, QStringLiteral("The phone book was not saved: there is not enough "
                                                          "memory to prepare it. Close other programs and save again.")};
    }
    if (!bytes)
        return {BookFileOutcome::NotSaved,
                QStringLiteral("The phone book was not saved: %1 Shorten it and save again.").arg(problem)};

    // Every book saved is one the program opens again.
    if (bytes->size() > LargestBookHeld)
        return {BookFileOutcome::NotSaved,
                QStringLiteral("The phone book was not saved: it would take %1 MB, and this program opens books of up "
                               "to %2 MB. Nothing has been written; remove some entries or shorten their texts, and "
                               "save again.")
                    .arg((bytes->size() + (1 << 20) - 1) >> 20)
                    .arg(LargestBookHeld >> 20)};

    // Another program may have written the file since: then the user decides whose book stays.
    // The replacement checks again where no other copy of the program can come in between.
    const FileIdentity expected = agreedToReplace.value_or(book.BookFileIdentity);
    const FileIdentity onDisk = FileIdentity::ofPath(path);
    if (onDisk != expected)
        return {BookFileOutcome::ChangedOnDisk, {}, onDisk};
    if (!agreedToReplace && expected.exists) {
        QString why;
        switch (comparedWithLastSeen(path, book.BookFileBytes, expected.size, why)) {
        case Sameness::Changed:
            return {BookFileOutcome::ChangedOnDisk, {}, onDisk};
        case Sameness::Unreadable:
            return {BookFileOutcome::NotSaved,
                    QStringLiteral("The phone book could not be saved to \"%1\": %2.").arg(describe(path), why)};
        case Sameness::Same:
        case Sameness::RefusedLink:
            break;
        }
    }

    DurableFile::Options keepingPrevious;
    keepingPrevious.previous = DurableFile::Previous::Kept;
    const DurableFile::Result replaced = DurableFile::replace(path, *bytes, expected, keepingPrevious);
    switch (replaced.kind) {
    case DurableFile::Result::ChangedMeanwhile:
        return {BookFileOutcome::ChangedOnDisk, {}, replaced.identity};
    case DurableFile::Result::Busy:
        return {BookFileOutcome::NotSaved,
                QStringLiteral("The phone book could not be saved to \"%1\": another copy of Tavorine has been "
                               "saving it for more than %2 seconds. Nothing has been written; save again in a "
                               "moment.")
                    .arg(describe(path))
                    .arg(DurableFile::LockWaitSeconds)};
    case DurableFile::Result::Failed:
        return {BookFileOutcome::NotSaved, QStringLiteral("The phone book could not be saved to \"%1\": %2.")
                                               .arg(describe(path), replaced.reason)};
    case DurableFile::Result::Replaced:
    case DurableFile::Result::ReplacedUnconfirmed:
        break;
    }
    book.FileStamp = SavedFileStamp;
    book.BookChanged = false;
    book.BookFileIdentity = replaced.identity;
    book.BookFileBytes = *bytes;
    if (replaced.kind == DurableFile::Result::ReplacedUnconfirmed)
        return {BookFileOutcome::SavedUnconfirmed,
                QStringLiteral("The phone book was saved to \"%1\", but the system could not confirm that it "
                               "reached the disk: %2.")
                    .arg(describe(path), replaced.reason)};
    return {};
}

QString PreviousBookPath(const QString &directory)
{
    return DurableFile::previousPath(bookFilePath(directory));
}

BookFileResult LoadPreviousBook(PhoneBookStore &book, const QString &directory)
{
    const QString path = PreviousBookPath(directory);
    try {
        return loadFile(book, path, WhereMissing::Refuse);
    } catch (const std::bad_alloc &) {
        return unreadable(UnreadableCause::OutOfMemory, path,
                          QStringLiteral("there is not enough memory to hold it."));
    }
}

BookFileResult SaveBookInto(PhoneBookStore &book, const BookFolders &folders)
{
    const QString folderProblem = CreateBookDirectory(folders.saveTo);
    if (!folderProblem.isEmpty())
        return {BookFileOutcome::NotSaved,
                QStringLiteral("The phone book could not be saved: the folder \"%1\" could not be created: %2.")
                    .arg(QDir::toNativeSeparators(folders.saveTo), folderProblem)};
    if (folders.readFrom != folders.saveTo)
        book.BookFileIdentity = FileIdentity();
    return SaveBook(book, folders.saveTo);
}
