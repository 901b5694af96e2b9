#include "book/BookFile.h"

#include "platform/BookFileAccess.h"
#include "platform/DurableFile.h"

#include <QDir>
#include <QThread>

#include <new>

namespace {

using BookFileAccess::FileKind;
using BookFileAccess::ReadableFile;
using BookFileAccess::SystemError;

// Reads that find the file changed between their start and their end before it counts as
// still changing, and the pause before each new read, so that a writer can finish.
constexpr int ReadAttempts = 5;
constexpr int PauseBetweenReadsMs = 20;

// A file larger than this is walked by its length fields before any of it is held, so that
// the whole book is asked of memory at once and a book too large for it is told at once.
// Any real book is smaller: a full one of 250-byte texts is about 33 MB.
constexpr qint64 WalkFieldsAbove = qint64(64) << 20;

QString describe(const QString &path) { return QDir::toNativeSeparators(path); }

BookFileResult unreadable(const QString &path, const QString &why)
{
    return {BookFileOutcome::Unreadable,
            QStringLiteral("The phone book \"%1\" cannot be read: %2").arg(describe(path), why)};
}

BookFileResult notABook(const QString &path, const QString &what)
{
    return {BookFileOutcome::Unreadable, QStringLiteral("\"%1\" is not a phone book this program can read: %2 "
                                                        "The file has been left as it is.")
                                             .arg(describe(path), what)};
}

BookFileResult linkToNothing(const QString &path, const QString &target)
{
    return {BookFileOutcome::Unreadable,
            QStringLiteral("The phone book \"%1\" is a link to \"%2\", which does not exist. Nothing has been "
                           "created; put the book back there, or remove the link to start a new book.")
                .arg(describe(path), describe(target))};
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

// Reads from offset on into bytes until they are full or the file ends; returns false
// when the read fails. bytes then ends where the file did.
bool readInto(ReadableFile &file, QByteArray &bytes, qsizetype offset, SystemError &error)
{
    while (offset < bytes.size()) {
        const qint64 got = file.readAt(offset, bytes.data() + offset, bytes.size() - offset, error);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        offset += got;
    }
    bytes.resize(offset);
    return true;
}

// Reads the bytes that the book's records need, and no more; a file that ends early gives
// what it holds. Returns false when the read fails.
bool readBookBytes(ReadableFile &file, qint64 fileSize, QByteArray &bytes, SystemError &error)
{
    BookExtent extent;
    for (qsizetype needed; (needed = extent.bytesNeeded(bytes)) > bytes.size();) {
        const qsizetype had = bytes.size();
        if (fileSize > WalkFieldsAbove && extent.headerWalked()) {
            // The rest is measured before it is read.
            const qint64 size = extent.finishWalk(fileSize, [&](qint64 offset, char field[2]) {
                return file.readAt(offset, field, 2, error) >= 0;
            });
            if (size < 0)
                return false;
            bytes.resize(qsizetype(size));
            return readInto(file, bytes, had, error);
        }
        bytes.resize(needed);
        if (!readInto(file, bytes, had, error))
            return false;
        if (bytes.size() < needed)
            break;
    }
    return true;
}

BookFileResult loadFile(PhoneBookStore &book, const QString &path)
{
    using BookFileAccess::Opening;
    QByteArray bytes;
    FileIdentity identity;
    for (int attempt = 0;; ++attempt) {
        if (attempt == ReadAttempts)
            return unreadable(path, QStringLiteral("it kept changing while it was read; another program may be "
                                                   "writing it. Nothing has been loaded. Close that program, or "
                                                   "wait until it has finished, and start Tavorine again."));
        if (attempt > 0)
            QThread::msleep(PauseBetweenReadsMs * attempt);
        Opening opening = BookFileAccess::openForReading(path);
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
        case Opening::NotAnOrdinaryFile:
            return unreadable(path, notAnOrdinaryFile(opening.kind));
        case Opening::Failed:
            return unreadable(path, opening.error.reason + '.');
        case Opening::Missing:
        case Opening::Opened:
            break;
        }
        // What was read is a book only when the file was the same before and after.
        identity = opening.file->identity();
        SystemError error;
        bytes.clear();
        if (!readBookBytes(*opening.file, identity.size, bytes, error))
            return unreadable(path, error.reason + '.');
        if (opening.file->identity() == identity)
            break;
    }

    QString problem;
    if (!ParseBook(std::move(bytes), book, &problem))
        return notABook(path, problem);
    book.BookFileIdentity = identity;
    return {};
}

// The book's file in directory, by its absolute path.
QString bookFilePath(const QString &directory)
{
    return QDir(QDir(directory).absolutePath()).filePath(BookFileName);
}

} // namespace

BookFileResult LoadBook(PhoneBookStore &book, const QString &directory)
{
    const QString path = bookFilePath(directory);
    QDir::setCurrent(directory);
    try {
        return loadFile(book, path);
    } catch (const std::bad_alloc &) {
        return unreadable(path, QStringLiteral("there is not enough memory to hold it."));
    }
}

BookFileResult SaveBook(PhoneBookStore &book, const QString &directory,
                        const std::optional<FileIdentity> &agreedToReplace)
{
    const QString path = bookFilePath(directory);
    QDir::setCurrent(directory);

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

    // Another program may have written the file since: then the user decides whose book stays.
    // The replacement checks again where no other copy of the program can come in between.
    const FileIdentity expected = agreedToReplace.value_or(book.BookFileIdentity);
    const FileIdentity onDisk = FileIdentity::ofPath(path);
    if (onDisk != expected)
        return {BookFileOutcome::ChangedOnDisk, {}, onDisk};

    const DurableFile::Result replaced = DurableFile::replace(path, *bytes, expected);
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
    if (replaced.kind == DurableFile::Result::ReplacedUnconfirmed)
        return {BookFileOutcome::SavedUnconfirmed,
                QStringLiteral("The phone book was saved to \"%1\", but the system could not confirm that it "
                               "reached the disk: %2.")
                    .arg(describe(path), replaced.reason)};
    return {};
}
