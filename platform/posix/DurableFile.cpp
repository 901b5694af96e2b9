#include "platform/DurableFile.h"

#include "platform/SystemError.h"
#include "platform/TemporaryName_p.h"
#include "platform/posix/DurableFileCalls_p.h"
#include "platform/posix/FileAttributes_p.h"
#include "platform/posix/LinkChain_p.h"
#include "platform/posix/FileIdentity_p.h"
#include "platform/posix/SystemPath_p.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

// How a replacement keeps its promises on POSIX systems. The temporary file has no name
// while it is written where the file system allows it (O_TMPFILE), so a killed save leaves
// nothing behind; elsewhere it is created under its marked name and locked (flock) by its
// writer while it lives. It is written to the last byte, synced (fdatasync) and given the
// file's mode, access control list, extended attributes, owner and group before it is
// renamed over the file; then the folder is synced, so that the rename is on the disk too.
// The file replaced, where it is kept, gets its second name by a hard link (or a copy) and a
// rename just before that, so the one sync of the folder takes both.
// Copies take turns on a lock (flock) on the file's folder, held from before it looks at
// what is there until the rename is done. Each link on the way to the file must belong to
// root or to the owner of the file at its end.

namespace DurableFile {

int SystemCalls::createNew(const char *path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

int SystemCalls::openForReading(const char *path)
{
    return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
}

int SystemCalls::openDirectory(const char *path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int SystemCalls::makeDirectory(const char *path, mode_t mode)
{
    return ::mkdir(path, mode);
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

int SystemCalls::linkStatus(const char *path, struct stat *into)
{
    return ::lstat(path, into);
}

ssize_t SystemCalls::readLink(const char *path, char *into, size_t size)
{
    return ::readlink(path, into, size);
}

ssize_t SystemCalls::listAttributes(const char *path, char *into, size_t size)
{
    return ::listxattr(path, into, size);
}

ssize_t SystemCalls::readAttribute(const char *path, const char *name, char *into, size_t size)
{
    return ::getxattr(path, name, into, size);
}

int SystemCalls::giveAttribute(int file, const char *name, const char *value, size_t size)
{
    return ::fsetxattr(file, name, value, size, 0);
}

int SystemCalls::removeAttribute(int file, const char *name)
{
    return ::fremovexattr(file, name);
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

ssize_t SystemCalls::readAt(int file, char *into, size_t size, off_t offset)
{
    return ::pread(file, into, size, offset);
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

int SystemCalls::rename(int directory, const char *from, const char *to)
{
    return ::renameat(directory, from, directory, to);
}

int SystemCalls::makeLink(int directory, const char *existing, const char *name)
{
    return ::linkat(directory, existing, directory, name, 0);
}

ssize_t SystemCalls::read(int file, char *into, size_t size)
{
    return ::read(file, into, size);
}

int SystemCalls::remove(int directory, const char *name)
{
    return ::unlinkat(directory, name, 0);
}

int SystemCalls::syncDirectory(int directory)
{
    return ::fsync(directory);
}

uid_t SystemCalls::effectiveUser()
{
    return ::geteuid();
}

gid_t SystemCalls::effectiveGroup()
{
    return ::getegid();
}

qint64 SystemCalls::steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 SystemCalls::fileClockNanoseconds()
{
    // The coarse clock is the one that stamps the files; a finer one may run ahead of it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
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

// The process's umask, read where the system shows it without changing it (Linux' status),
// elsewhere by setting it and putting it back at once.
mode_t currentUmask()
{
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode_t(mask);
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// A new marked name for a temporary file in the folder, or an empty one when the folder
// cannot be looked at. The mark is drawn from the folder's identity, so the name is whole
// before the file is made and the file never has another one.
QByteArray markedName(int directory, const QByteArray &fileName)
{
    const FileIdentity folder = identityOf(directory);
    if (!folder.exists)
        return {};
    return nameBytes(TemporaryName::marked(nameText(fileName), TemporaryName::newRandom(), folder));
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
    const FileIdentity folder = identityOf(directory);
    if (!folder.exists)
        return;
    for (const QByteArray &name : names) {
        if (!TemporaryName::isMarked(nameText(name), nameText(fileName), folder, Qt::CaseSensitive))
            continue;
        const Descriptor file{calls->openLeftover(directory, name.constData())};
        struct stat status {};
        if (file.fd < 0 || calls->fileStatus(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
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
    QString notKept; // with AttributesNotKept: what could not be kept, and why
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

// A failure whose reason is this program's own phrase, with no system error behind it.
Result refusal(const QString &reason)
{
    Result result = failure(0);
    result.reason = reason;
    return result;
}

// Set apart from the system's error numbers: the attributes could not be kept; why is in a phrase.
constexpr int AttributesNotKept = -2;

int fill(int file, const QByteArray &bytes, const FileAttributes &attributes, QString &notKept)
{
    notKept = GiveAttributes(*calls, file, attributes);
    if (!notKept.isEmpty())
        return AttributesNotKept;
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
int writeUnnamed(int directory, const QByteArray &fileName, const QByteArray &bytes, const FileAttributes &attributes,
                 Temporary &temporary)
{
    const int file = calls->openUnnamed(directory);
    if (file < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? NoUnnamedFiles : errno;
    // Nobody else can open the file yet, so the lock is free. Where the file system has
    // no locks, no writer can take the lock either, and so never takes a file for a leftover.
    calls->lockFile(file);
    int error = fill(file, bytes, attributes, temporary.notKept);
    if (!error) {
        error = NoUnnamedFiles; // unless the system gives it a name
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary.name = markedName(directory, fileName);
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

// The temporary file named from the start, under its marked name.
int writeNamed(int directory, const QByteArray &fileName, const QByteArray &bytes, const FileAttributes &attributes,
               Temporary &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.name = markedName(directory, fileName);
        if (temporary.name.isEmpty())
            return errno;
        const int file = calls->openNamed(directory, temporary.name.constData());
        if (file < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        calls->lockFile(file);
        int error = fill(file, bytes, attributes, temporary.notKept);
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

// The temporary file written without a name where the file system allows, else named from the start.
int writeTemporary(int directory, const QByteArray &fileName, const QByteArray &bytes,
                   const FileAttributes &attributes, Temporary &temporary)
{
    const int error = writeUnnamed(directory, fileName, bytes, attributes, temporary);
    return error == NoUnnamedFiles ? writeNamed(directory, fileName, bytes, attributes, temporary) : error;
}

// What a file system without hard links answers to one.
bool noHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

// The whole file at path, through the seam; 0 or the system's error.
int readWhole(const QByteArray &path, QByteArray &bytes)
{
    const Descriptor file{calls->openForReading(path.constData())};
    if (file.fd < 0)
        return errno;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = calls->read(file.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : 0;
        bytes.append(chunk, qsizetype(got));
    }
}

// Gives the file about to be replaced, target (fileName in the directory), the previous
// name as well, in place of the file kept there before. Where the file system has hard links
// it is a second name of the same file, so that it keeps all the file has; it is made under a
// marked temporary name, which a killed save leaves for the next one to clear, and renamed
// over the old one, so that the name always holds one whole file. Elsewhere it is a copy,
// written as a replacement is, with the file's attributes. The file's own name is not
// touched. Returns 0, the system's error, or AttributesNotKept with why in notKept.
int givePreviousName(int directory, const QByteArray &target, const QByteArray &fileName, const struct stat &replaced,
                     const FileAttributes &attributes, QString &notKept)
{
    const QByteArray previous = nameBytes(DurableFile::previousName(nameText(fileName)));
    // A save stopped between its two renames leaves the file under both names, and a rename
    // from one name of a file to another of the same file does nothing.
    struct stat kept {};
    if (calls->nameStatus(directory, previous.constData(), &kept) == 0 && kept.st_dev == replaced.st_dev
        && kept.st_ino == replaced.st_ino)
        return 0;
    Temporary second;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        second.name = markedName(directory, fileName);
        if (second.name.isEmpty())
            return errno;
        error = calls->makeLink(directory, fileName.constData(), second.name.constData()) == 0 ? 0 : errno;
    }
    if (noHardLinks(error)) {
        QByteArray bytes;
        error = readWhole(target, bytes);
        if (!error)
            error = writeTemporary(directory, fileName, bytes, attributes, second);
        notKept = second.notKept;
    }
    if (error)
        return error;
    if (calls->rename(directory, second.name.constData(), previous.constData()) != 0) {
        error = errno;
        calls->remove(directory, second.name.constData());
    }
    return error;
}

// Keeps the file about to be replaced as givePreviousName() does; nothing, or why it could not.
std::optional<Result> keepPrevious(int directory, const QByteArray &target, const QByteArray &fileName,
                                   const struct stat &replaced, const FileAttributes &attributes)
{
    QString notKept;
    const int error = givePreviousName(directory, target, fileName, replaced, attributes, notKept);
    if (!error)
        return std::nullopt;
    Result failed = error == AttributesNotKept ? refusal(notKept) : failure(error);
    failed.reason = QStringLiteral("the file it replaces could not be kept as \"%1\" (%2)")
                        .arg(PathFromSystem(nameBytes(DurableFile::previousName(nameText(fileName)))), failed.reason);
    return failed;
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

Result replace(const QString &path, const QByteArray &bytes, const std::optional<FileIdentity> &expected,
               const Options &options)
{
    const LinkChainEnd end = FollowLinkChain(*calls, SystemPath(path));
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
    if (exists && !S_ISREG(existing.st_mode))
        return refusal(QStringLiteral("it is not a regular file"));
    // The rename would replace a write-protected file; honour the protection instead.
    if (exists && calls->mayWrite(target.constData()) != 0)
        return failure(errno);
    FileAttributes attributes;
    if (exists) {
        if (const int error = ReadAttributes(*calls, target, existing, attributes))
            return failure(error);
    } else {
        struct stat folder {};
        if (calls->fileStatus(directory.fd, &folder) != 0)
            return failure(errno);
        attributes = NewFileAttributes(*calls, folder);
        if (options.newFileFollowsUmask)
            attributes.mode = 0666 & ~currentUmask();
    }
    // The links may have changed since the book was read; each save checks them again.
    const uid_t endOwner = exists ? existing.st_uid : attributes.owner.value_or(calls->effectiveUser());
    if (const LinkChainEnd::Link *link = end.untrustedLink(uint(endOwner)))
        return refusal(QStringLiteral("it is reached through the link \"%1\" to \"%2\", which belongs neither to the "
                                      "owner of the file it leads to nor to the administrator (root), so nothing has "
                                      "been written")
                           .arg(PathFromSystem(link->path), PathFromSystem(link->target)));

    const QByteArray nameInTemporaries = options.temporariesFor.isEmpty() ? fileName : nameBytes(options.temporariesFor);
    removeLeftoverTemporaries(directory.fd, nameInTemporaries);
    Temporary temporary;
    const int error = writeTemporary(directory.fd, nameInTemporaries, bytes, attributes, temporary);
    if (error == AttributesNotKept)
        return refusal(temporary.notKept);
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
    if (options.previous == DurableFile::Previous::Kept && there.exists) {
        if (const std::optional<Result> notKept = keepPrevious(directory.fd, target, fileName, found, attributes)) {
            calls->remove(directory.fd, temporary.name.constData());
            return *notKept;
        }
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

QString previousPath(const QString &path)
{
    const QByteArray target = FollowLinkChain(*calls, SystemPath(path)).path;
    const int slash = target.lastIndexOf('/');
    return PathFromSystem(target.left(slash + 1) + nameBytes(previousName(nameText(target.mid(slash + 1)))));
}

} // namespace DurableFile
