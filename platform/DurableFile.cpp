#include "platform/DurableFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DurableFile::SyncFunction syncFile = ::fdatasync;

DurableFile::Result failure(int error)
{
    return {error, QString::fromLocal8Bit(std::strerror(error))};
}

// Opens a new, unique file beside the target; the kernel applies the umask.
int createTemporary(const QByteArray &targetPath, QByteArray &temporaryPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int slash = targetPath.lastIndexOf('/');
        temporaryPath = targetPath.left(slash + 1) + '.' + targetPath.mid(slash + 1) + '.'
                        + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::open(temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes every byte; a short write is retried, so a full disk shows as an error.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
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

int syncDirectory(const QByteArray &targetPath)
{
    const int slash = targetPath.lastIndexOf('/');
    const QByteArray directory = slash > 0 ? targetPath.left(slash) : QByteArray("/");
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

namespace DurableFile {

void setSyncFunctionForTesting(SyncFunction sync)
{
    syncFile = sync ? sync : ::fdatasync;
}

bool Result::diskFull() const
{
    return error == ENOSPC || error == EDQUOT;
}

Result replace(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QByteArray targetPath = QFile::encodeName(target);

    struct stat existing {};
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return {0, QStringLiteral("it is not a regular file")};
    // The rename would replace a write-protected file; honour the protection instead.
    if (exists && ::access(targetPath.constData(), W_OK) != 0)
        return failure(errno);

    QByteArray temporaryPath;
    const int fd = createTemporary(targetPath, temporaryPath);
    if (fd < 0)
        return failure(errno);

    int error = 0;
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = writeAll(fd, bytes);
    if (!error && syncFile(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporaryPath.constData(), targetPath.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporaryPath.constData());
        return failure(error);
    }
    if (const int syncError = syncDirectory(targetPath))
        return failure(syncError);
    return {};
}

} // namespace DurableFile
