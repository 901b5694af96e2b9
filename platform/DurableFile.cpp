#include "platform/DurableFile.h"

#include "platform/LinkChain.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableFile {

int SystemCalls::createNew(const char *path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int SystemCalls::openDirectory(const char *path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int SystemCalls::openUnnamed(int directory)
{
    return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

int SystemCalls::openNamed(int directory, const char *name)
{
    return ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

QByteArray newTemporaryName(const QByteArray &fileName)
{
    return '.' + fileName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
}

bool isTemporaryName(const QByteArray &name, const QByteArray &fileName)
{
    const QByteArray prefix = '.' + fileName + '.';
    const QByteArray suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    const QByteArray random = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

bool nameStillOpens(int file, int directory, const char *name)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(file, &opened) == 0 && ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the temporary files that writers killed part-way left behind. A writer holds a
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
        if (!isTemporaryName(entry->d_name, fileName))
            continue;
        Descriptor file{::openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
        struct stat status {};
        if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // The name must still be the locked file's: it may have been renamed into place.
        if (::flock(file.fd, LOCK_EX | LOCK_NB) == 0 && nameStillOpens(file.fd, directory, entry->d_name))
            ::unlinkat(directory, entry->d_name, 0);
    }
    ::closedir(entries);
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

int fill(int file, const QByteArray &bytes, const std::optional<mode_t> &mode)
{
    if (mode && ::fchmod(file, *mode) != 0)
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
int writeUnnamed(int directory, const QByteArray &fileName, const QByteArray &bytes,
                 const std::optional<mode_t> &mode, Temporary &temporary)
{
    const int file = calls->openUnnamed(directory);
    if (file < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? NoUnnamedFiles : errno;
    // Nobody else can open the file yet, so the lock is free. Where the file system has
    // no locks, no writer can take the lock either, and so never takes a file for a leftover.
    ::flock(file, LOCK_EX | LOCK_NB);
    int error = fill(file, bytes, mode);
    if (!error) {
        error = NoUnnamedFiles; // unless the system gives it a name
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary.name = newTemporaryName(fileName);
            if (calls->giveName(file, directory, temporary.name.constData()) == 0) {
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

int writeNamed(int directory, const QByteArray &fileName, const QByteArray &bytes,
               const std::optional<mode_t> &mode, Temporary &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.name = newTemporaryName(fileName);
        const int file = calls->openNamed(directory, temporary.name.constData());
        if (file < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        // Another writer removing leftovers may take the new file for one in the moment
        // before it is locked; then that writer removes it, and this tries another name.
        const bool locked = ::flock(file, LOCK_EX | LOCK_NB) == 0;
        if ((!locked && errno == EWOULDBLOCK) || !nameStillOpens(file, directory, temporary.name.constData())) {
            calls->close(file);
            continue;
        }
        int error = fill(file, bytes, mode);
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

void useSystemCallsForTesting(SystemCalls *replacement)
{
    calls = replacement ? replacement : &realCalls;
}

int createEmpty(const QByteArray &path, FileIdentity &identity)
{
    const int file = calls->createNew(path.constData());
    if (file < 0)
        return errno;
    identity = FileIdentity::ofOpenFile(file);
    ::close(file);
    return 0;
}

bool Result::diskFull() const
{
    return error == ENOSPC || error == EDQUOT;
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
    const std::optional<mode_t> mode = exists ? std::optional<mode_t>(existing.st_mode & 07777) : std::nullopt;

    // The directory is opened first, so that nothing is written where it cannot be synced.
    const Descriptor directory{calls->openDirectory(directoryPath.constData())};
    if (directory.fd < 0)
        return failure(errno);
    removeLeftoverTemporaries(directory.fd, fileName);

    Temporary temporary;
    int error = writeUnnamed(directory.fd, fileName, bytes, mode, temporary);
    if (error == NoUnnamedFiles)
        error = writeNamed(directory.fd, fileName, bytes, mode, temporary);
    if (error)
        return failure(error);

    // Renaming leaves the new file's identity as it is now.
    Result result;
    result.identity = FileIdentity::ofOpenFile(temporary.lock.fd);
    const FileIdentity found = FileIdentity::ofPath(target);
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
