#include "platform/BookLocation.h"

#include "platform/SystemError.h"
#include "platform/windows/DurableFileCalls_p.h"
#include "platform/windows/NativePath_p.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>

#include <system_error>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace {

// The folder that holds path's last name; path itself at the top (a drive's root).
QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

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

bool mayReadFile(const QString &path)
{
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                    GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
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
    const QString book = QDir(programDirectory).filePath(BookFileName);
    return {mayCreateFilesIn(programDirectory), mayWriteFile(book), IsInInstallFolder(programDirectory, installFolders),
            mayReadFile(book)};
}

QString UserBookDirectory()
{
    const QString roaming = knownFolder(FOLDERID_RoamingAppData);
    return roaming.isEmpty() ? QString() : QDir(roaming).filePath(QStringLiteral("Tavorine"));
}

QString ExecutableDirectory()
{
    return QCoreApplication::applicationDirPath();
}

bool HoldsBook(const QString &directory)
{
    return QFileInfo::exists(QDir(directory).filePath(BookFileName));
}

QString CreateBookDirectory(const QString &directory)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const QString target = QDir::cleanPath(QDir(directory).absolutePath());
    // The missing folders, from the innermost out, up to the nearest name on the way that is
    // there (the link itself, where it is one).
    QStringList missing;
    QString nearest = target;
    DWORD attributes = 0;
    while ((attributes = calls.attributes(NativePath(nearest).c_str())) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || folderOf(nearest) == nearest)
            return SystemErrorText(int(error));
        missing.append(nearest);
        nearest = folderOf(nearest);
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // What the link leads to is what holds the folders.
        const HANDLE end = calls.openToFollow(NativePath(nearest).c_str());
        if (end == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return QStringLiteral("\"%1\" is a link to a folder that does not exist")
                    .arg(QDir::toNativeSeparators(nearest));
            return SystemErrorText(int(error));
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool found = calls.fileInformation(end, &information);
        const DWORD error = GetLastError();
        calls.close(end);
        if (!found)
            return SystemErrorText(int(error));
        attributes = information.dwFileAttributes;
    }
    // A file where a folder should be; Windows would only say that the path is not there.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message());
    // Each takes the access list of the folder above it, as Windows gives it. One that
    // another copy has made meanwhile is as good.
    for (auto folder = missing.crbegin(); folder != missing.crend(); ++folder) {
        if (!calls.createDirectory(NativePath(*folder).c_str()) && GetLastError() != ERROR_ALREADY_EXISTS)
            return SystemErrorText(int(GetLastError()));
    }
    return {};
}
