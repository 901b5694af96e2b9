#include "platform/DurableFile.h"

#include "platform/SystemError.h"
#include "platform/TemporaryName.h"
#include "platform/posix/DurableFileCalls.h"
#include "platform/posix/LinkChain.h"
#include "platform/posix/OpenFileIdentity.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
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

int SystemCalls::status(const char *path, struct stat *into)
{
    return ::stat(path, into);
}

int SystemCalls::mayWrite(const char *path)
{
    return ::access(path, W_OK);
}

int SystemCalls::listDirectory(int directory, QByteArrayList &names)
{
    const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return -1;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return -1;
    }
    while (const dirent *entry = ::readdir(entries))
        names.append(QByteArray(entry->d_name));
    ::closedir(entries);
    return 0;
}

int SystemCalls::openLeftover(int directory, const char *name)
{
    return ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int SystemCalls::openUnnamed(int directory)
{
    return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int SystemCalls::openNamed(int directory, const char *name)
{
    return ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int SystemCalls::lockFile(int file)
{
    return ::flock(file, LOCK_EX | LOCK_NB);
}

int SystemCalls::fileStatus(int file, struct stat *into)
{
    return ::fstat(file, into);
}

int SystemCalls::nameStatus(int directory, const char *name, struct stat *into)
{
    return ::fstatat(directory, name, into, AT_SYMLINK_NOFOLLOW);
}

int SystemCalls::giveOwner(int file, uid_t owner, gid_t group)
{
    return ::fchown(file, owner, group);
}

int SystemCalls::giveMode(int file, mode_t mode)
{
    return ::fchmod(file, mode);
}

ssize_t SystemCalls::write(int file, const char *data, size_t size)
{
    return ::write(file, data, size);
}

int SystemCalls::syncData(int file)
{
    return ::fdatasync(file);
}

int SystemCalls::duplicate(int file)
{
    return ::fcntl(file, F_DUPFD_CLOEXEC, 0);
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

int SystemCalls::markName(int directory, const char *unmarked, const char *marked)
{
    return ::renameat(directory, unmarked, directory, marked);
}

int SystemCalls::rename(int directory, const char *from, const char *to)
{
    return ::renameat(directory, from, directory, to);
}

int SystemCalls::remove(int directory, const char *name)
{
    return ::unlinkat(directory, name, 0);
}

int SystemCalls::syncDirectory(int directory)
{
    return ::fsync(directory);
}

qint64 SystemCalls::steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemCalls::pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
            calls->close(fd);
    }
};

Result failure(int error)
{
    Result result;
    result.kind = Result::Failed;
    result.error = error;
    result.reason = SystemErrorText(error);
    return result;
}

// File names are the system's bytes, which TemporaryName takes one character for each byte.
QString nameText(const QByteArray &name)
{
    return QString::fromLatin1(name);
}

QByteArray nameBytes(const QString &name)
{
    return name.toLatin1();
}

// The identity of the open file; none when it cannot be looked at.
FileIdentity identityOf(int file)
{
    struct stat status {};
    return calls->fileStatus(file, &status) == 0 ? IdentityOfStatus(status) : FileIdentity{};
}

// The marked name for the open file, or an empty one when it cannot be looked at.
QByteArray markedName(int file, const QByteArray &fileName, const QString &random)
{
    const FileIdentity identity = identityOf(file);
    if (!identity.exists)
        return {};
    return nameBytes(TemporaryName::marked(nameText(fileName), random, identity));
}

// Removes the temporary files that writers killed part-way left behind: ordinary files whose
// mark proves them a writer's of this program, and whose writer is gone. A writer holds a
// lock on its temporary file until the file is renamed into place or removed, so a file
// whose lock can be taken has no writer any more. Files this cannot open are left alone.
void removeLeftoverTemporaries(int directory, const QByteArray &fileName)
{
    QByteArrayList names;
    if (calls->listDirectory(directory, names) != 0)
        return;
    for (const QByteArray &name : names) {
        if (!TemporaryName::hasMarkedForm(nameText(name), nameText(fileName), Qt::CaseSensitive))
            continue;
        const Descriptor file{calls->openLeftover(directory, name.constData())};
        struct stat status {};
        if (file.fd < 0 || calls->fileStatus(file.fd, &status) != 0 || !S_ISREG(status.st_mode)
            || !TemporaryName::isMarked(nameText(name), nameText(fileName), IdentityOfStatus(status), Qt::CaseSensitive))
            continue;
        // The name must still be the locked file's: it may have been renamed into place.
        struct stat named {};
        if (calls->lockFile(file.fd) == 0 && calls->nameStatus(directory, name.constData(), &named) == 0
            && named.st_dev == status.st_dev && named.st_ino == status.st_ino)
            calls->remove(directory, name.constData());
    }
}

// Takes the folder's lock, waiting for another writer's turn to end, for LockWaitSeconds at
// most. Returns false when another writer held it all that time. Where the file system has
// no locks, the replacement goes on without one.
bool lockFolder(int directory)
{
    const qint64 start = calls->steadyNanoseconds();
    for (;;) {
        if (calls->lockDirectory(directory) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (calls->steadyNanoseconds() - start >= qint64(DurableFile::LockWaitSeconds) * 1000000000)
            return false;
        calls->pause(2);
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
    if (ownership.owner && calls->giveOwner(file, *ownership.owner, *ownership.group) != 0)
        calls->giveOwner(file, uid_t(-1), *ownership.group);
    if (calls->giveMode(file, ownership.mode) != 0)
        return errno;
    if (const int error = writeAll(file, bytes))
        return error;
    return calls->syncData(file) == 0 ? 0 : errno;
}

// Closes the file but keeps its lock on a second descriptor. Some file systems report a
// failed write only when the file is closed, so the close comes before the rename.
int closeKeepingLock(int file, Temporary &temporary)
{
    temporary.lock.fd = calls->duplicate(file);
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
    calls->lockFile(file);
    int error = fill(file, bytes, ownership);
    if (!error) {
        error = NoUnnamedFiles; // unless the system gives it a name
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary.name = markedName(file, fileName, TemporaryName::newRandom());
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
        calls->remove(directory, temporary.name.constData());
    return error;
}

// The temporary file named from the start. Its mark needs the file, so it is created under
// a name of the same form without one, and given the marked name at once, before anything
// is written; only a writer killed in that moment leaves a file that no later save removes.
int writeNamed(int directory, const QByteArray &fileName, const QByteArray &bytes, const Ownership &ownership,
               Temporary &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString random = TemporaryName::newRandom();
        const QByteArray unmarked = nameBytes(TemporaryName::unmarked(nameText(fileName), random));
        const int file = calls->openNamed(directory, unmarked.constData());
        if (file < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        calls->lockFile(file);
        temporary.name = markedName(file, fileName, random);
        if (temporary.name.isEmpty()
            || calls->markName(directory, unmarked.constData(), temporary.name.constData()) != 0) {
            const int error = errno;
            calls->remove(directory, unmarked.constData());
            calls->close(file);
            return error;
        }
        int error = fill(file, bytes, ownership);
        if (error)
            calls->close(file);
        else
            error = closeKeepingLock(file, temporary);
        if (error)
            calls->remove(directory, temporary.name.constData());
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
    const bool exists = calls->status(target.constData(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return failure(errno);
    if (exists && !S_ISREG(existing.st_mode)) {
        Result notAFile = failure(0);
        notAFile.reason = QStringLiteral("it is not a regular file");
        return notAFile;
    }
    // The rename would replace a write-protected file; honour the protection instead.
    if (exists && calls->mayWrite(target.constData()) != 0)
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
    result.identity = identityOf(temporary.lock.fd);
    struct stat found {};
    const FileIdentity there = calls->status(target.constData(), &found) == 0 ? IdentityOfStatus(found) : FileIdentity{};
    if (expected && there != *expected) {
        calls->remove(directory.fd, temporary.name.constData());
        result.kind = Result::ChangedMeanwhile;
        result.identity = there;
        return result;
    }
    if (calls->rename(directory.fd, temporary.name.constData(), fileName.constData()) != 0) {
        const Result failed = failure(errno);
        calls->remove(directory.fd, temporary.name.constData());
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
