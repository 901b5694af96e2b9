#include "platform/BookLocation.h"

#include "platform/SystemError.h"
#include "platform/windows/DurableFileCalls_p.h"
#include "platform/windows/NativePath_p.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <vector>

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
    namespace fs = std::filesystem;
    const fs::path target(QDir(directory).absolutePath().toStdU16String());
    // The missing folders, from the outermost in.
    std::vector<fs::path> missing;
    std::error_code error;
    fs::path nearest; // the nearest name on the way that is there
    for (fs::path folder = target; !folder.empty(); folder = folder.parent_path()) {
        const fs::file_status status = fs::symlink_status(folder, error);
        if (fs::is_symlink(status) && !fs::exists(folder, error)) {
            const fs::path pointsTo = fs::read_symlink(folder, error);
            return QStringLiteral("\"%1\" is a link to \"%2\", which does not exist")
                .arg(QDir::toNativeSeparators(QString::fromStdU16String(folder.u16string())),
                     QDir::toNativeSeparators(QString::fromStdU16String(pointsTo.u16string())));
        }
        if (status.type() != fs::file_type::not_found || folder == folder.parent_path()) {
            nearest = folder;
            break;
        }
        missing.push_back(folder);
    }
    // A file where a folder should be; Windows would only say that the path is not there.
    const QString notAFolder = QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message());
    if (!missing.empty() && fs::exists(nearest, error) && !fs::is_directory(nearest, error))
        return notAFolder;
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        // Created, then closed to others at once: nothing is in it yet to see.
        const QString made = QString::fromStdU16String(folder->u16string());
        if (!DurableFile::systemCalls().createDirectory(NativePath(made).c_str())) {
            const DWORD failure = GetLastError();
            if (failure != ERROR_ALREADY_EXISTS)
                return SystemErrorText(int(failure));
        }
        fs::permissions(*folder, fs::perms::owner_all, fs::perm_options::replace, error);
        if (error)
            return QString::fromLocal8Bit(error.message());
    }
    if (!fs::is_directory(target, error))
        return notAFolder;
    return {};
}

