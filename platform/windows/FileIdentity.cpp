#include "platform/windows/FileIdentity_p.h"

#include "platform/windows/NativePath_p.h"

FileIdentity IdentityOfHandle(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information))
        return {};
    const quint64 index = quint64(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    const qint64 size = qint64(quint64(information.nFileSizeHigh) << 32 | information.nFileSizeLow);
    // Windows counts in units of 100 nanoseconds.
    const qint64 written = qint64(quint64(information.ftLastWriteTime.dwHighDateTime) << 32
                                  | information.ftLastWriteTime.dwLowDateTime);
    return {true, information.dwVolumeSerialNumber, index, size, written * 100};
}

FileIdentity FileIdentity::ofPath(const QString &path)
{
    // Opened for its attributes alone, which neither waits for nor disturbs another program
    // that has the file open; a link is followed to its end.
    const HANDLE file = CreateFileW(NativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    const FileIdentity identity = IdentityOfHandle(file);
    CloseHandle(file);
    return identity;
}
