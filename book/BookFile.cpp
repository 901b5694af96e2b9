#include "book/BookFile.h"

#include "platform/DurableFile.h"
#include "platform/LinkChain.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString describe(const QString &path) { return QDir::toNativeSeparators(path); }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)) + '.'; }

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

BookFileResult linkToNothing(const QString &path, const QByteArray &target)
{
    return {BookFileOutcome::Unreadable,
            QStringLiteral("The phone book \"%1\" is a link to \"%2\", which does not exist. Nothing has been "
                           "created; put the book back there, or remove the link to start a new book.")
                .arg(describe(path), describe(QFile::decodeName(target)))};
}

QString notAnOrdinaryFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder.");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe (FIFO), not an ordinary file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not an ordinary file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not an ordinary file.");
    return QStringLiteral("it is not an ordinary file.");
}

// Reads the bytes that the book's records need, and no more; a file that ends early gives
// what it holds. Returns false when the read fails.
bool readBookBytes(QFile &file, QByteArray &bytes)
{
    BookExtent extent;
    for (qsizetype needed; (needed = extent.bytesNeeded(bytes)) > bytes.size();) {
        const qsizetype had = bytes.size();
        bytes.resize(needed);
        const qint64 got = file.read(bytes.data() + had, needed - had);
        if (got < 0)
            return false;
        bytes.resize(had + got);
        if (got == 0)
            break;
    }
    return true;
}

BookFileResult loadFile(PhoneBookStore &book, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray bytes;
    FileIdentity identity;
    // A second look only when the file appears or goes in the moment between two steps.
    for (int look = 0;; ++look) {
        if (look == 3)
            return unreadable(path, QStringLiteral("it kept appearing and disappearing while it was opened."));
        struct stat status {};
        if (::stat(name.constData(), &status) != 0) {
            // A folder on the way that is a file: there is no book either.
            if (errno != ENOENT && errno != ENOTDIR)
                return unreadable(path, systemReason(errno));
            const LinkChainEnd end = FollowLinkChain(name);
            if (end.path != name)
                return linkToNothing(path, end.path);
            // The book is fresh, and an empty file is left in its place; when the file
            // cannot be created the book is fresh all the same. A file that appears
            // meanwhile is read, never emptied.
            if (DurableFile::createEmpty(name, identity) == EEXIST)
                continue;
            break;
        }
        // Anything but an ordinary file could block the start or is no book: it is refused
        // unopened. What is opened is checked again, in case it was swapped in between, and
        // opened without waiting, so that a named pipe swapped in cannot block either.
        if (!S_ISREG(status.st_mode))
            return unreadable(path, notAnOrdinaryFile(status.st_mode));
        const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0) {
            if (errno == ENOENT)
                continue;
            return unreadable(path, systemReason(errno));
        }
        QFile file;
        if (!file.open(descriptor, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            return unreadable(path, file.errorString() + '.');
        }
        if (::fstat(descriptor, &status) != 0)
            return unreadable(path, systemReason(errno));
        if (!S_ISREG(status.st_mode))
            return unreadable(path, notAnOrdinaryFile(status.st_mode));
        // Taken before reading, so that a write while this reads makes the next save ask.
        identity = FileIdentity::ofOpenFile(descriptor);
        if (!readBookBytes(file, bytes))
            return unreadable(path, file.errorString() + '.');
        break;
    }

    QString problem;
    if (!ParseBook(bytes, book, &problem))
        return notABook(path, problem);
    book.BookFileIdentity = identity;
    return {};
}

} // namespace

BookFileResult LoadBook(PhoneBookStore &book, const QString &directory)
{
    QDir::setCurrent(directory);
    const QString path = QDir(directory).filePath(BookFileName);
    try {
        return loadFile(book, path);
    } catch (const std::bad_alloc &) {
        return unreadable(path, QStringLiteral("there is not enough memory to hold it."));
    }
}

BookFileResult SaveBook(PhoneBookStore &book, const QString &directory,
                        const std::optional<FileIdentity> &agreedToReplace)
{
    QDir::setCurrent(directory);
    const QString path = QDir(directory).filePath(BookFileName);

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
    const FileIdentity onDisk = FileIdentity::ofPath(QFile::encodeName(path));
    if (onDisk != agreedToReplace.value_or(book.BookFileIdentity))
        return {BookFileOutcome::ChangedOnDisk, {}, onDisk};

    const DurableFile::Result replaced = DurableFile::replace(path, *bytes, onDisk);
    switch (replaced.kind) {
    case DurableFile::Result::ChangedMeanwhile:
        return {BookFileOutcome::ChangedOnDisk, {}, replaced.identity};
    case DurableFile::Result::Failed:
        return {replaced.diskFull() ? BookFileOutcome::DiskFull : BookFileOutcome::NotSaved,
                QStringLiteral("The phone book could not be saved to \"%1\": %2.")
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
