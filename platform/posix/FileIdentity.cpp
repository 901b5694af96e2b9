/*
 * Builds a file's identity from its status: device, inode, size and modification time in
 * nanoseconds; a path that stat cannot reach, with links followed, gives a default identity.
 */
#include "platform/posix/FileIdentity_p.h"

#include "platform/posix/SystemPath_p.h"

FileIdentity IdentityOfStatus(const struct stat &status)
{
    // For example, an st_mtim of 2 s and 5 ns gives 2000000005.
    return {true, quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

FileIdentity IdentityOfPath(const QByteArray &path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 ? IdentityOfStatus(status) : FileIdentity{};
}

FileIdentity FileIdentity::ofPath(const QString &path)
{
    return IdentityOfPath(SystemPath(path));
}
