#include "platform/DurableFile.h"

#include "platform/posix/DurableFileCalls.h"
#include "platform/posix/OpenFileIdentity.h"
#include "platform/posix/LinkChain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableFile {

int SystemCalls::createNew(const char *path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

int SystemCalls::openDirectory(const char *path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int SystemCalls::lockDirectory(int directory)
{
    return ::flock(directory, LOCK_EX | LOCK_NB);
}

int SystemCalls::openUnnamed(int directory)
{
    return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int SystemCalls::openNamed(int directory, const char *name)
{
    return ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

ssize_t SystemCalls::write(int file, const char *data, size_t size)
{
    return ::write(file, data, size);
}

int SystemCalls::syncData(int file)
{
    return ::fdatasync(file);
}

int SystemCalls::close(int file)
{
    return ::close(file);
}

int SystemCalls::giveName(int unnamedFile, int directory, const char *name)
{
    // Any process may link its open file through /proc; linking the descriptor itself
    // (AT_EMPTY_PATH) needs a privilege, but works where /proc is not mounted.
    const QByteArray openFile = "/proc/self/fd/" + QByteArray::number(unnamedFile);
    if (::linkat(AT_FDCWD, openFile.constData(), directory, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == EEXIST)
        return -1;
    return ::linkat(unnamedFile, "", directory, name, AT_EMPTY_PATH);
}

int SystemCalls::rename(int directory, const char *from, const char *to)
{
    return ::renameat(directory, from, directory, to);
}

int SystemCalls::syncDirectory(int directory)
{
    return ::fsync(directory);
}

} // namespace DurableFile

namespace {

using DurableFile::Result;

DurableFile::SystemCalls realCalls;
DurableFile::SystemCalls *calls = &realCalls;

// Closes a descriptor when it goes out of scope.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Result failure(int error)
{
    Result result;
    result.kind = Result::Failed;
    result.error = error;
    result.reason = QString::fromLocal8Bit(std::strerror(error));
    return result;
}

// A temporary file is named ".FILE.tavorine-RANDOM-MARK.tmp", where the mark is drawn from
// the random part and from the file the name is given to (its device and inode). A user's
// file of that form, a copy of a temporary file or one brought from elsewhere has other
// numbers, so the mark proves which files a writer of this program made.
constexpr char TemporaryInfix[] = ".tavorine-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr int RandomDigits = 8;
constexpr int MarkDigits = 16;

QByteArray markOf(const QByteArray &random, const struct stat &status)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("Tavorine temporary file");
    hash.addData(random);
    hash.addData(QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino)));
    return hash.result().left(MarkDigits / 2).toHex();
}

QByteArray temporaryPrefix(const QByteArray &fileName)
{
    return '.' + fileName + TemporaryInfix;
}

QByteArray newRandom()
{
    return QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(RandomDigits, '0');
}

// The marked name for the open file, or an empty one when it cannot be looked at.
QByteArray markedName(int file, const QByteArray &fileName, const QByteArray &random)
{
    struct stat status {};
    if (::fstat(file, &status) != 0)
        return {};
    return temporaryPrefix(fileName) + random + '-' + markOf(random, status) + TemporarySuffix;
}

bool isLowerHex(const QByteArray &digits)
{
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether name has the form of a temporary file's name; random is then its random part.
bool hasTemporaryForm(const QByteArray &name, const QByteArray &fileName, QByteArray &random)
{
    const QByteArray prefix = temporaryPrefix(fileName);
    const QByteArray suffix(TemporarySuffix);
    if (name.size() != prefix.size() + RandomDigits + 1 + MarkDigits + suffix.size() || !name.startsWith(prefix)
        || !name.endsWith(suffix) || name.at(prefix.size() + RandomDigits) != '-')
        return false;
    random = name.mid(prefix.size(), RandomDigits);
    return isLowerHex(random) && isLowerHex(name.mid(prefix.size() + RandomDigits + 1, MarkDigits));
}

bool nameStillOpens(int file, int directory, const char *name)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(file, &opened) == 0 && ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the temporary files that writers killed part-way left behind: ordinary files whose
// mark proves them a writer's of this program, and whose writer is gone. A writer holds a
// lock on its temporary file until the file is renamed into place or removed, so a file
// whose lock can be taken has no writer any more. Files this cannot open are left alone.
void removeLeftoverTemporaries(int directory, const QByteArray &fileName)
{
    const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        QByteArray random;
        if (!hasTemporaryForm(name, fileName, random))
            continue;
        Descriptor file{::openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
        struct stat status {};
        if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)
            || !name.endsWith(markOf(random, status) + TemporarySuffix))
            continue;
        // The name must still be the locked file's: it may have been renamed into place.
        if (::flock(file.fd, LOCK_EX | LOCK_NB) == 0 && nameStillOpens(file.fd, directory, entry->d_name))
            ::unlinkat(directory, entry->d_name, 0);
    }
    ::closedir(entries);
}

// Takes the folder's lock, waiting for another writer's turn to end, for LockWaitSeconds at
// most. Returns false when another writer held it all that time. Where the file system has
// no locks, the replacement goes on without one.
bool lockFolder(int directory)
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (calls->lockDirectory(directory) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec + (now.tv_nsec - start.tv_nsec) / 1e9 >= DurableFile::LockWaitSeconds)
            return false;
        const timespec moment{0, 2000000};
        ::nanosleep(&moment, nullptr);
    }
}

// A complete temporary file, synced, closed and named in the directory; lock holds the
// writer's lock on it until it is renamed into place or removed.
struct Temporary
{
    QByteArray name;
    Descriptor lock;
};

// Writes every byte; a short write is continued, so a full disk shows as an error.
int writeAll(int file, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = calls->write(file, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

// What the new file takes over from the file it replaces; a new book is its owner's alone.
struct Ownership
{
    mode_t mode = 0600;
    std::optional<uid_t> owner;
    std::optional<gid_t> group;
};

int fill(int file, const QByteArray &bytes, const Ownership &ownership)
{
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    // Only root may give a file away, and a user only to a group of theirs; elsewhere the
    // new file stays the writer's, as any file the user writes.
    if (ownership.owner && ::fchown(file, *ownership.owner, *ownership.group) != 0)
        ::fchown(file, uid_t(-1), *ownership.group);
    if (::fchmod(file, ownership.mode) != 0)
        return errno;
    if (const int error = writeAll(file, bytes))
        return error;
    return calls->syncData(file) == 0 ? 0 : errno;
}

// Closes the file but keeps its lock on a second descriptor. Some file systems report a
// failed write only when the file is closed, so the close comes before the rename.
int closeKeepingLock(int file, Temporary &temporary)
{
    temporary.lock.fd = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
    const int lockError = temporary.lock.fd < 0 ? errno : 0;
    if (calls->close(file) != 0)
        return errno;
    return lockError;
}

// The temporary file written without a name and named only when it is complete. Returns
// 0, the system's error, or NoUnnamedFiles where the file system cannot do this.
constexpr int NoUnnamedFiles = -1;
int writeUnnamed(int directory, const QByteArray &fileName, const QByteArray &bytes, const Ownership &ownership,
                 Temporary &temporary)
{
    const int file = calls->openUnnamed(directory);
    if (file < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? NoUnnamedFiles : errno;
    // Nobody else can open the file yet, so the lock is free. Where the file system has
    // no locks, no writer can take the lock either, and so never takes a file for a leftover.
    ::flock(file, LOCK_EX | LOCK_NB);
    int error = fill(file, bytes, ownership);
    if (!error) {
        error = NoUnnamedFiles; // unless the system gives it a name
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary.name = markedName(file, fileName, newRandom());
            if (!temporary.name.isEmpty() && calls->giveName(file, directory, temporary.name.constData()) == 0) {
                error = 0;
                break;
            }
            if (errno != EEXIST)
                break;
        }
    }
    if (error) {
        calls->close(file);
        return error;
    }
    if ((error = closeKeepingLock(file, temporary)))
        ::unlinkat(directory, temporary.name.constData(), 0);
    return error;
}

// The temporary file named from the start. Its mark needs the file, so it is created under
// a name of the same form without one, and given the marked name at once, before anything
// is written; only a writer killed in that moment leaves a file that no later save removes.
int writeNamed(int directory, const QByteArray &fileName, const QByteArray &bytes, const Ownership &ownership,
               Temporary &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray random = newRandom();
        const QByteArray unmarked = temporaryPrefix(fileName) + random + TemporarySuffix;
        const int file = calls->openNamed(directory, unmarked.constData());
        if (file < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        ::flock(file, LOCK_EX | LOCK_NB);
        temporary.name = markedName(file, fileName, random);
        if (temporary.name.isEmpty()
            || ::renameat(directory, unmarked.constData(), directory, temporary.name.constData()) != 0) {
            const int error = errno;
            ::unlinkat(directory, unmarked.constData(), 0);
            calls->close(file);
            return error;
        }
        int error = fill(file, bytes, ownership);
        if (error)
            calls->close(file);
        else
            error = closeKeepingLock(file, temporary);
        if (error)
            ::unlinkat(directory, temporary.name.constData(), 0);
        return error;
    }
    return EEXIST;
}

} // namespace

namespace DurableFile {

SystemCalls &systemCalls()
{
    return *calls;
}

void useSystemCallsForTesting(SystemCalls *replacement)
{
    calls = replacement ? replacement : &realCalls;
}

Result replace(const QString &path, const QByteArray &bytes, const std::optional<FileIdentity> &expected)
{
    const LinkChainEnd end = FollowLinkChain(QFile::encodeName(path));
    if (end.error)
        return failure(end.error);
    const QByteArray &target = end.path;
    const int slash = target.lastIndexOf('/');
    const QByteArray directoryPath = slash > 0 ? target.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    const QByteArray fileName = target.mid(slash + 1);

    // The directory is opened first, so that nothing is written where it cannot be synced.
    const Descriptor directory{calls->openDirectory(directoryPath.constData())};
    if (directory.fd < 0)
        return failure(errno);
    if (!lockFolder(directory.fd)) {
        Result busy;
        busy.kind = Result::Busy;
        return busy;
    }

    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return failure(errno);
    if (exists && !S_ISREG(existing.st_mode)) {
        Result notAFile = failure(0);
        notAFile.reason = QStringLiteral("it is not a regular file");
        return notAFile;
    }
    // The rename would replace a write-protected file; honour the protection instead.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return failure(errno);
    Ownership ownership;
    if (exists) {
        ownership.mode = existing.st_mode & 07777;
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            ownership.owner = existing.st_uid;
            ownership.group = existing.st_gid;
        }
    }

    removeLeftoverTemporaries(directory.fd, fileName);
    Temporary temporary;
    int error = writeUnnamed(directory.fd, fileName, bytes, ownership, temporary);
    if (error == NoUnnamedFiles)
        error = writeNamed(directory.fd, fileName, bytes, ownership, temporary);
    if (error)
        return failure(error);

    // Renaming leaves the new file's identity as it is now.
    Result result;
    result.identity = IdentityOfOpenFile(temporary.lock.fd);
    const FileIdentity found = IdentityOfPath(target);
    if (expected && found != *expected) {
        ::unlinkat(directory.fd, temporary.name.constData(), 0);
        result.kind = Result::ChangedMeanwhile;
        result.identity = found;
        return result;
    }
    if (calls->rename(directory.fd, temporary.name.constData(), fileName.constData()) != 0) {
        const Result failed = failure(errno);
        ::unlinkat(directory.fd, temporary.name.constData(), 0);
        return failed;
    }
    if (calls->syncDirectory(directory.fd) != 0) {
        const FileIdentity written = result.identity;
        result = failure(errno);
        result.kind = Result::ReplacedUnconfirmed;
        result.identity = written;
    }
    return result;
}

} // namespace DurableFile
