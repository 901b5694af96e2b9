#include "platform/posix/FileAttributes_p.h"

#include "platform/SystemError.h"

#include <cerrno>

namespace {

constexpr char AccessList[] = "system.posix_acl_access";

bool isKept(const QByteArray &name)
{
    return name.startsWith("user.") || name.startsWith("security.") || name.startsWith("trusted.")
           || name == AccessList;
}

// The size-then-read dance of the extended attribute calls, repeated while the value grows.
template <typename Call>
int readGrowing(QByteArray &into, Call call)
{
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return errno;
        into.resize(qsizetype(size));
        const ssize_t got = call(into.data(), size_t(into.size()));
        if (got >= 0) {
            into.truncate(qsizetype(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// The errors of a file system that holds no modes, owners or extended attributes (FAT and
// exFAT, SMB shares, NTFS through FUSE): it shows every file alike, whatever is asked of it.
bool holdsNone(int error)
{
    return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

} // namespace

int ReadAttributes(DurableFile::SystemCalls &calls, const QByteArray &path, const struct stat &status,
                   FileAttributes &attributes)
{
    attributes = {};
    attributes.kept = true;
    attributes.mode = status.st_mode & 07777;
    if (status.st_uid != calls.effectiveUser() || status.st_gid != calls.effectiveGroup()) {
        attributes.owner = status.st_uid;
        attributes.group = status.st_gid;
    }
    QByteArray names;
    const char *file = path.constData();
    if (const int error = readGrowing(names, [&](char *list, size_t size) { return calls.listAttributes(file, list, size); }))
        return error == ENOTSUP || error == ENOSYS ? 0 : error;
    for (const QByteArray &name : names.split('\0')) {
        if (!isKept(name))
            continue;
        QByteArray value;
        const int error = readGrowing(value, [&](char *into, size_t size) {
            return calls.readAttribute(file, name.constData(), into, size);
        });
        if (error == ENODATA) // gone meanwhile
            continue;
        if (error)
            return error;
        attributes.extended.append({name, value});
        attributes.hasAccessList = attributes.hasAccessList || name == AccessList;
    }
    return 0;
}

FileAttributes NewFileAttributes(DurableFile::SystemCalls &calls, const struct stat &folder)
{
    FileAttributes attributes;
    if (calls.effectiveUser() == 0 && folder.st_uid != 0) {
        attributes.owner = folder.st_uid;
        attributes.group = folder.st_gid;
    }
    return attributes;
}

QString GiveAttributes(DurableFile::SystemCalls &calls, int file, const FileAttributes &attributes)
{
    // A file made in a set-group-ID folder may have the group already, which its writer may not give.
    struct stat made {};
    if (calls.fileStatus(file, &made) != 0)
        return QStringLiteral("its owner and group could not be kept (%1)").arg(SystemErrorText(errno));
    if (attributes.owner && (made.st_uid != *attributes.owner || made.st_gid != *attributes.group)
        && calls.giveOwner(file, *attributes.owner, *attributes.group) != 0)
        return QStringLiteral("its owner and group could not be kept (%1)").arg(SystemErrorText(errno));
    // What a file system cannot hold, the old file did not hold either: a refusal to change a
    // mode is a loss only where the new file's differs from the book's, or from the owner-only
    // one that a new book is asked for on a file system that holds modes.
    if (calls.giveMode(file, attributes.mode) != 0) {
        const int error = errno;
        const bool asAsked = calls.fileStatus(file, &made) == 0 && (made.st_mode & 07777) == attributes.mode;
        if (!asAsked && (attributes.kept || !holdsNone(error)))
            return QStringLiteral("its permissions could not be kept (%1)").arg(SystemErrorText(error));
    }
    if (!attributes.hasAccessList && calls.removeAttribute(file, AccessList) != 0 && errno != ENODATA
        && errno != ENOTSUP && errno != ENOSYS)
        return QStringLiteral("its access control list could not be kept (%1)").arg(SystemErrorText(errno));
    for (const FileAttributes::Extended &attribute : attributes.extended) {
        if (calls.giveAttribute(file, attribute.name.constData(), attribute.value.constData(),
                               size_t(attribute.value.size()))
            == 0)
            continue;
        const int error = errno;
        // Security labels are the system's to give; a process that may not set them leaves the new file's own.
        if (attribute.name.startsWith("security.") && (error == EPERM || error == EACCES || error == ENOTSUP))
            continue;
        if (attribute.name == AccessList)
            return QStringLiteral("its access control list could not be kept (%1)").arg(SystemErrorText(error));
        return QStringLiteral("its extended attribute \"%1\" could not be kept (%2)")
            .arg(QString::fromUtf8(attribute.name), SystemErrorText(error));
    }
    return {};
}
