#include "platform/DurableFile.h"

#include "platform/SystemError.h"
#include "platform/TemporaryName_p.h"
#include "platform/windows/DurableFileCalls_p.h"
#include "platform/windows/FileIdentity_p.h"
#include "platform/windows/NativePath_p.h"

#include <QDir>
#include <QCryptographicHash>

#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <memory>

// How a replacement keeps its promises on Windows. The temporary file is created hidden
// under a name marked from its own identity, written, flushed (FlushFileBuffers) and given
// the book's attributes and access list, then moved over the file in one step (MoveFileExW
// with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH); the file replaced, where it is
// kept, gets its second name (a hard link, or a copy) the same way just before. Copies take
// turns on a mutex named for the file, which the system gives up when a copy holding it is
// killed. Every path reaches the system in its \\?\ form, so long paths work whatever the
// system's setting.

namespace DurableFile {

HANDLE SystemCalls::createNew(const wchar_t *path, DWORD attributes)
{
    // Others may look while it is written, and it may be renamed while open; nobody may write.
    // READ_CONTROL and WRITE_DAC: a replacement takes the access list of the file it replaces.
    return CreateFileW(path, GENERIC_WRITE | READ_CONTROL | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       attributes, nullptr);
}

HANDLE SystemCalls::openLock(const wchar_t *name)
{
    return CreateMutexW(nullptr, FALSE, name);
}

DWORD SystemCalls::lock(HANDLE lock, DWORD milliseconds)
{
    return WaitForSingleObject(lock, milliseconds);
}

BOOL SystemCalls::unlock(HANDLE lock)
{
    return ReleaseMutex(lock);
}

BOOL SystemCalls::rename(const wchar_t *from, const wchar_t *to)
{
    return MoveFileExW(from, to, 0);
}

BOOL SystemCalls::write(HANDLE file, const char *data, DWORD size, DWORD *written)
{
    return WriteFile(file, data, size, written, nullptr);
}

BOOL SystemCalls::setAttributes(HANDLE file, DWORD attributes)
{
    FILE_BASIC_INFO information{}; // times of 0 stay as they are
    information.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &information, sizeof information);
}

DWORD SystemCalls::setAccessList(HANDLE file, PACL accessList, bool isProtected)
{
    const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION
                                       | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetSecurityInfo(file, SE_FILE_OBJECT, which, nullptr, nullptr, accessList, nullptr);
}

BOOL SystemCalls::flush(HANDLE file)
{
    return FlushFileBuffers(file);
}

BOOL SystemCalls::close(HANDLE file)
{
    return CloseHandle(file);
}

BOOL SystemCalls::replace(const wchar_t *replacement, const wchar_t *replaced)
{
    return MoveFileExW(replacement, replaced, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

BOOL SystemCalls::createDirectory(const wchar_t *path)
{
    return CreateDirectoryW(path, nullptr);
}

void SystemCalls::pause(int milliseconds)
{
    ::Sleep(DWORD(milliseconds));
}

BOOL SystemCalls::makeLink(const wchar_t *name, const wchar_t *existing)
{
    return CreateHardLinkW(name, existing, nullptr);
}

BOOL SystemCalls::read(HANDLE file, char *into, DWORD size, DWORD *got)
{
    return ReadFile(file, into, size, got, nullptr);
}

BOOL SystemCalls::readAt(HANDLE file, char *into, DWORD size, DWORD *got, ULONGLONG offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xFFFFFFFF);
    at.OffsetHigh = DWORD(offset >> 32);
    return ReadFile(file, into, size, got, &at);
}

// Every open lets others read, write, rename and remove the file meanwhile, as they may on
// other systems: a change shows in the file's identity.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE SystemCalls::openToFollow(const wchar_t *path)
{
    // Attributes alone neither wait for nor disturb another program that has the file open.
    return CreateFileW(path, FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

HANDLE SystemCalls::openExisting(const wchar_t *path)
{
    // As the replacement will open it, so that a program that holds the file open is told
    // before anything is written.
    return CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL, ShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE SystemCalls::openLeftover(const wchar_t *path)
{
    return CreateFileW(path, FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

HANDLE SystemCalls::openForReading(const wchar_t *path)
{
    return CreateFileW(path, GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

DWORD SystemCalls::attributes(const wchar_t *path)
{
    return GetFileAttributesW(path);
}

BOOL SystemCalls::fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION *into)
{
    return GetFileInformationByHandle(file, into);
}

DWORD SystemCalls::fileType(HANDLE file)
{
    return GetFileType(file);
}

DWORD SystemCalls::finalName(HANDLE file, wchar_t *into, DWORD size)
{
    return GetFinalPathNameByHandleW(file, into, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
}

DWORD SystemCalls::readAccessList(HANDLE file, PACL *accessList, PSECURITY_DESCRIPTOR *descriptor)
{
    return GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, accessList, nullptr,
                           descriptor);
}

BOOL SystemCalls::remove(const wchar_t *path)
{
    return DeleteFileW(path);
}

DWORD SystemCalls::listFolder(const wchar_t *pattern, std::vector<WIN32_FIND_DATAW> &found)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileExW(pattern, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    do
        found.push_back(entry);
    while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
}

namespace {
SystemCalls realCalls;
SystemCalls *calls = &realCalls;
} // namespace

SystemCalls &systemCalls()
{
    return *calls;
}

void useSystemCallsForTesting(SystemCalls *replacement)
{
    calls = replacement ? replacement : &realCalls;
}

} // namespace DurableFile

namespace {

using DurableFile::Result;

// Closes a handle when it goes out of scope.
struct Handle
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            DurableFile::systemCalls().close(handle);
    }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
};

Result failure(DWORD error, const QString &reason = {})
{
    Result result;
    result.kind = Result::Failed;
    result.error = int(error);
    result.reason = reason.isEmpty() ? SystemErrorText(int(error)) : reason;
    return result;
}

// The two troubles Windows users meet daily, told in words that say what to do.
Result failureOnFile(DWORD error)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return failure(error, QStringLiteral("another program has the file open. Close it in that program, then "
                                             "save again. (%1)")
                                  .arg(SystemErrorText(int(error))));
    return failure(error);
}

// The access list of an open file and whether it is protected from the folder's entries;
// false when the file system keeps none (FAT) or the file has none (everyone may do
// anything), which is then nothing to keep.
struct AccessList
{
    std::unique_ptr<void, decltype(&LocalFree)> descriptor{nullptr, LocalFree}; // owns list
    PACL list = nullptr;
    bool isProtected = false;

    // The system's error, or 0.
    DWORD readFrom(HANDLE file)
    {
        PSECURITY_DESCRIPTOR read = nullptr;
        const DWORD error = DurableFile::systemCalls().readAccessList(file, &list, &read);
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
            list = nullptr;
            return 0;
        }
        if (error != ERROR_SUCCESS)
            return error;
        descriptor.reset(read);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        isProtected = GetSecurityDescriptorControl(read, &control, &revision) && (control & SE_DACL_PROTECTED);
        return 0;
    }

    bool operator==(const AccessList &other) const
    {
        if (!list || !other.list)
            return list == other.list;
        return isProtected == other.isProtected && list->AclSize == other.list->AclSize
               && std::memcmp(list, other.list, list->AclSize) == 0;
    }
};

// What a book keeps when it is replaced: the attributes that the user or an administrator
// gives a file (hidden, system, not indexed) and its access list, the entries given to it
// alone and whether it takes the folder's. The archive attribute is set, as on any file
// whose contents change, so that a backup takes the new book. Its owner becomes the user
// who saves, as with every program that saves by replacing.
struct KeptProperties
{
    static constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                            | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    AccessList accessList;

    // Those of the file open as existing; the system's error, or 0.
    DWORD readFrom(HANDLE existing, DWORD existingAttributes)
    {
        attributes = (existingAttributes & KeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
        return accessList.readFrom(existing);
    }

    // Gives them to the new file; the system's error, or 0. The access list is set only
    // where the new file's differs, as it does where the book has entries of its own: most
    // books take the folder's, as the new file does, and a share that lets no access list
    // be set still takes their saves.
    DWORD giveTo(HANDLE file) const
    {
        DurableFile::SystemCalls &calls = DurableFile::systemCalls();
        if (accessList.list) {
            AccessList given;
            DWORD error = given.readFrom(file);
            if (!error && !(given == accessList))
                error = calls.setAccessList(file, accessList.list, accessList.isProtected);
            if (error)
                return error;
        }
        return calls.setAttributes(file, attributes) ? 0 : GetLastError();
    }
};

Result readOnly()
{
    return failure(ERROR_ACCESS_DENIED, QStringLiteral("the file is read-only. Clear \"Read-only\" in the file's "
                                                       "Properties, then save again"));
}

QString withoutDevicePrefix(const QString &path)
{
    if (path.startsWith(QLatin1String("\\\\?\\UNC\\")))
        return QLatin1String("\\\\") + path.mid(8);
    if (path.startsWith(QLatin1String("\\\\?\\")))
        return path.mid(4);
    return path;
}

// The file at the end of the links that path may be, or path itself when there is no file
// yet. error is set when the file cannot be looked at.
QString linksFollowed(const QString &path, DWORD &error)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
    Handle file{calls.openToFollow(NativePath(native).c_str())};
    if (!file.valid()) {
        error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            error = 0;
        return native;
    }
    wchar_t final[32768];
    const DWORD length = calls.finalName(file.handle, final, DWORD(std::size(final)));
    if (length > 0 && length < std::size(final))
        return withoutDevicePrefix(QString::fromWCharArray(final, int(length)));
    // Some file systems cannot name an open file (RAM disks, some network shares). The
    // path reaches the file all the same, unless its last name is a link, which a
    // replacement would take the place of.
    const DWORD nameError = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    const DWORD attributes = calls.attributes(NativePath(native).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        error = nameError;
    return native;
}

// Windows takes names of up to 255 characters and paths of up to 32,767 (in the "\\?\"
// form). A temporary's name adds 40 characters to the file's, whose name is cut short in it
// where the whole would pass either limit, so that a file that Windows holds always gets
// its temporary. Every writer cuts it alike, so the clearing finds the leftovers by it.
QString nameForTemporaries(const QString &folder, const QString &fileName)
{
    constexpr int MaxNameLength = 255;
    constexpr int MaxPathLength = 32767 - 1; // and its terminating null
    const int added = int(TemporaryName::marked(QString(), TemporaryName::newRandom(), FileIdentity()).size());
    const int folderLength = int(ExtendedLengthPath(folder).size()) + 1;
    int kept = std::min({int(fileName.size()), MaxNameLength - added, MaxPathLength - folderLength - added});
    kept = std::max(kept, 0);
    if (kept > 0 && kept < fileName.size() && fileName.at(kept - 1).isHighSurrogate())
        --kept; // never half a character
    return fileName.left(kept);
}

// Removes the temporary files that writers killed part-way left behind: ordinary files
// whose mark proves them a writer's of this program. It runs under the book's lock, which
// every writer holds from before it makes its temporary file until the file is renamed into
// place or removed, so no file found here has a writer any more. Files this cannot open
// are left alone.
void removeLeftoverTemporaries(const QString &folder, const QString &fileName)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    std::vector<WIN32_FIND_DATAW> found;
    calls.listFolder(NativePath(folder + QLatin1Char('\\') + TemporaryName::pattern(fileName)).c_str(), found);
    for (const WIN32_FIND_DATAW &entry : found) {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (!TemporaryName::hasMarkedForm(name, fileName, Qt::CaseInsensitive)
            || entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::wstring path = NativePath(folder + QLatin1Char('\\') + name);
        FileIdentity identity;
        {
            Handle file{calls.openLeftover(path.c_str())};
            if (!file.valid() || calls.fileType(file.handle) != FILE_TYPE_DISK)
                continue;
            identity = IdentityOfHandle(file.handle);
        }
        if (TemporaryName::isMarked(name, fileName, identity, Qt::CaseInsensitive))
            calls.remove(path.c_str());
    }
}

// The lock by which copies of the program take turns to replace one book: a mutex named
// for the book's file, held from before a copy looks at the file until its replacement is
// done. Unlike a lock file it leaves nothing beside the book, and a copy that is killed
// while it holds it gives it up.
class BookLock
{
public:
    explicit BookLock(const QString &target)
    {
        const QByteArray key = QCryptographicHash::hash(target.toLower().toUtf8(), QCryptographicHash::Sha256);
        const QString name = QStringLiteral("Local\\Tavorine.save.") + QString::fromLatin1(key.toHex().left(32));
        handle_ = DurableFile::systemCalls().openLock(name.toStdWString().c_str());
        if (!handle_) {
            error_ = GetLastError();
            return;
        }
        // A copy killed while it held the lock has abandoned it: the lock is free again.
        switch (DurableFile::systemCalls().lock(handle_, DWORD(DurableFile::LockWaitSeconds) * 1000)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            held_ = true;
            break;
        case WAIT_TIMEOUT:
            busy_ = true;
            break;
        default:
            error_ = GetLastError();
        }
    }
    // A lock that cannot be given up goes with its last handle, or with this thread where
    // another copy waits on it, which is told meanwhile that a save is under way: the book
    // itself is whole either way.
    ~BookLock()
    {
        if (held_)
            DurableFile::systemCalls().unlock(handle_);
        if (handle_)
            DurableFile::systemCalls().close(handle_);
    }
    BookLock(const BookLock &) = delete;
    BookLock &operator=(const BookLock &) = delete;

    bool busy() const { return busy_; }
    DWORD error() const { return error_; } // 0 unless the lock could not be had

private:
    HANDLE handle_ = nullptr;
    bool held_ = false;
    bool busy_ = false;
    DWORD error_ = 0;
};

// Writes every byte; a short write is continued, so a full disk shows as an error.
DWORD writeAll(HANDLE file, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!DurableFile::systemCalls().write(file, data, chunk, &written))
            return GetLastError();
        if (written == 0)
            return ERROR_DISK_FULL;
        data += written;
        left -= written;
    }
    return 0;
}

// Writes the temporary file in folder to the last byte, gives it what the book keeps,
// flushes it to the disk and closes it. It is hidden until it takes the book's place, so
// that a killed save's leftover is out of sight until the next save clears it. Returns 0
// with its path in temporary, or the system's error with nothing left behind.
DWORD writeTemporary(const QString &folder, const QString &fileName, const QByteArray &bytes, const KeptProperties &kept,
                     QString &temporary)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString random = TemporaryName::newRandom();
        // Made under a name without the mark, which needs the file, and renamed at once.
        const QString unmarked = folder + QLatin1Char('\\') + TemporaryName::unmarked(fileName, random);
        const HANDLE file = calls.createNew(NativePath(unmarked).c_str(), FILE_ATTRIBUTE_HIDDEN);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            return error;
        }
        temporary = folder + QLatin1Char('\\') + TemporaryName::marked(fileName, random, IdentityOfHandle(file));
        DWORD error = 0;
        if (!calls.rename(NativePath(unmarked).c_str(), NativePath(temporary).c_str())) {
            error = GetLastError();
            calls.close(file);
            calls.remove(NativePath(unmarked).c_str());
            return error;
        }
        error = writeAll(file, bytes);
        if (!error)
            error = kept.giveTo(file);
        if (!error && !calls.flush(file))
            error = GetLastError();
        // Some file systems report a failed write only when the file is closed.
        if (!calls.close(file) && !error)
            error = GetLastError();
        if (error)
            calls.remove(NativePath(temporary).c_str());
        return error;
    }
    return ERROR_FILE_EXISTS;
}

// What Windows answers where the file system has no hard links (FAT, exFAT, some shares),
// or where the file has as many as it may.
bool noHardLinks(DWORD error)
{
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_TOO_MANY_LINKS;
}

// The whole file at path; 0 or the system's error.
DWORD readWhole(const QString &path, QByteArray &bytes)
{
    Handle file{DurableFile::systemCalls().openForReading(NativePath(path).c_str())};
    if (!file.valid())
        return GetLastError();
    char chunk[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!DurableFile::systemCalls().read(file.handle, chunk, DWORD(sizeof chunk), &got))
            return GetLastError();
        if (got == 0)
            return 0;
        bytes.append(chunk, qsizetype(got));
    }
}

// Gives the file about to be replaced, target in folder, the previous name as well, in place
// of the file kept there before. Where the file system has hard links it is a second name of
// the same file, so that it keeps the file's attributes and access list; it is made under a
// name marked from the file's identity, which a killed save leaves for the next one to clear,
// and moved over the old one in one step, so that the name always holds one whole file.
// Elsewhere it is a copy, written as a replacement is, with what the file keeps. The file's
// own name is not touched. Returns 0 or the system's error.
DWORD givePreviousName(const QString &folder, const QString &nameInTemporaries, const QString &target,
                       const FileIdentity &replaced, const KeptProperties &kept)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const QString previous = folder + QLatin1Char('\\') + DurableFile::previousName(target.mid(folder.size() + 1));
    // A save stopped between its two moves leaves the file under both names.
    if (FileIdentity::ofPath(previous) == replaced)
        return 0;
    QString second;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
        second = folder + QLatin1Char('\\') + TemporaryName::marked(nameInTemporaries, TemporaryName::newRandom(), replaced);
        error = calls.makeLink(NativePath(second).c_str(), NativePath(target).c_str()) ? 0 : GetLastError();
    }
    if (noHardLinks(error)) {
        QByteArray bytes;
        error = readWhole(target, bytes);
        if (!error)
            error = writeTemporary(folder, nameInTemporaries, bytes, kept, second);
    }
    if (error)
        return error;
    if (!calls.replace(NativePath(second).c_str(), NativePath(previous).c_str())) {
        error = GetLastError();
        calls.remove(NativePath(second).c_str());
    }
    return error;
}

} // namespace

namespace DurableFile {

Result replace(const QString &path, const QByteArray &bytes, const std::optional<FileIdentity> &expected,
               const Options &options)
{
    DWORD error = 0;
    const QString target = linksFollowed(path, error);
    if (error)
        return failureOnFile(error);
    const int slash = target.lastIndexOf(QLatin1Char('\\'));
    const QString folder = target.left(slash);
    const QString fileName = target.mid(slash + 1);

    KeptProperties kept;
    const DWORD attributes = calls->attributes(NativePath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return failure(ERROR_ACCESS_DENIED, QStringLiteral("it is a folder"));
        // The replacement would take the place of a write-protected file; honour the protection.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return readOnly();
        Handle existing{calls->openExisting(NativePath(target).c_str())};
        if (!existing.valid())
            return failureOnFile(GetLastError());
        const DWORD type = calls->fileType(existing.handle);
        if (type == FILE_TYPE_UNKNOWN && (error = GetLastError()) != NO_ERROR)
            return failureOnFile(error);
        if (type != FILE_TYPE_DISK)
            return failure(ERROR_INVALID_FUNCTION, QStringLiteral("it is not a disk file"));
        if ((error = kept.readFrom(existing.handle, attributes)))
            return failure(error);
    } else if ((error = GetLastError()) != ERROR_FILE_NOT_FOUND) {
        return failureOnFile(error);
    }

    // Writers that share their temporaries' name take turns on it, so that none clears another's.
    const BookLock lock(options.temporariesFor.isEmpty() ? target : folder + QLatin1Char('\\') + options.temporariesFor);
    if (lock.busy()) {
        Result busy;
        busy.kind = Result::Busy;
        return busy;
    }
    if (lock.error())
        return failure(lock.error());
    const QString nameInTemporaries = nameForTemporaries(folder, options.temporariesFor.isEmpty() ? fileName : options.temporariesFor);
    removeLeftoverTemporaries(folder, nameInTemporaries);

    QString temporary;
    if ((error = writeTemporary(folder, nameInTemporaries, bytes, kept, temporary)))
        return failure(error);

    const FileIdentity found = FileIdentity::ofPath(target);
    if (expected && found != *expected) {
        calls->remove(NativePath(temporary).c_str());
        Result changed;
        changed.kind = Result::ChangedMeanwhile;
        changed.identity = found;
        return changed;
    }
    if (options.previous == Previous::Kept && found.exists
        && (error = givePreviousName(folder, nameInTemporaries, target, found, kept))) {
        calls->remove(NativePath(temporary).c_str());
        return failure(error, QStringLiteral("the file it replaces could not be kept as \"%1\" (%2)")
                                  .arg(previousName(fileName), SystemErrorText(int(error))));
    }
    if (!calls->replace(NativePath(temporary).c_str(), NativePath(target).c_str())) {
        error = GetLastError();
        calls->remove(NativePath(temporary).c_str());
        return failureOnFile(error);
    }
    Result result;
    result.identity = FileIdentity::ofPath(target);
    return result;
}

QString previousPath(const QString &path)
{
    DWORD error = 0;
    const QString target = linksFollowed(path, error);
    const int slash = target.lastIndexOf(QLatin1Char('\\'));
    return QDir::fromNativeSeparators(target.left(slash + 1) + previousName(target.mid(slash + 1)));
}

} // namespace DurableFile
