/*
 * Builds a FileIdentity from stat or fstat results; any failed call yields the default identity,
 * that of no file.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace {

FileIdentity fromStatus(const struct stat &status)
{
    // The modification time becomes nanoseconds: 2 s and 5 ns give 2000000005.
    return {true, quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

FileIdentity FileIdentity::ofPath(const QByteArray &path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 ? fromStatus(status) : FileIdentity{};
}

FileIdentity FileIdentity::ofOpenFile(int fileDescriptor)
{
    struct stat status {};
    return ::fstat(fileDescriptor, &status) == 0 ? fromStatus(status) : FileIdentity{};
}
