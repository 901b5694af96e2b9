#include "platform/BookLocation.h"

#include "platform/windows/NativePath.h"

#include <QDir>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace {

QString knownFolder(REFKNOWNFOLDERID id)
{
    wchar_t *path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder;
}

// Windows decides by the folder's access list, which the file's attributes do not show:
// only creating a file there tells. The file goes as its handle closes, even when the
// program is killed.
bool mayCreateFilesIn(const QString &directory)
{
    const QString probe = QDir(directory).filePath(QStringLiteral(".Tavorine.%1.probe").arg(GetCurrentProcessId()));
    const HANDLE file = CreateFileW(NativePath(probe).c_str(),
                                    GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// A book that another program holds open is still one the user may write; saving it then
// says what is in the way.
bool mayWriteFile(const QString &path)
{
    const HANDLE file = CreateFileW(NativePath(path).c_str(),
                                    FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    // The read-only attribute protects the file even from those whom its access list lets write.
    BY_HANDLE_FILE_INFORMATION information{};
    const bool writable = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information)
                          && !(information.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    CloseHandle(file);
    return writable;
}

} // namespace

ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory)
{
    // The per-user programs folder is %LOCALAPPDATA%\Programs where the system does not name it.
    QString userPrograms = knownFolder(FOLDERID_UserProgramFiles);
    if (userPrograms.isEmpty() && !knownFolder(FOLDERID_LocalAppData).isEmpty())
        userPrograms = knownFolder(FOLDERID_LocalAppData) + QStringLiteral("/Programs");
    const QStringList installFolders{knownFolder(FOLDERID_ProgramFiles), knownFolder(FOLDERID_ProgramFilesX86),
                                     userPrograms};
    return {mayCreateFilesIn(programDirectory), mayWriteFile(QDir(programDirectory).filePath(BookFileName)),
            IsInInstallFolder(programDirectory, installFolders)};
}

QString UserBookDirectory()
{
    const QString roaming = knownFolder(FOLDERID_RoamingAppData);
    return roaming.isEmpty() ? QString() : QDir(roaming).filePath(QStringLiteral("Tavorine"));
}
