#include "platform/DurableFile.h"

#include "platform/SystemError.h"
#include "platform/windows/DurableFileCalls.h"
#include "platform/windows/OpenFileIdentity.h"
#include "platform/windows/NativePath.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace DurableFile {

HANDLE SystemCalls::createNew(const wchar_t *path)
{
    // Others may look while it is written, and it may be renamed while open; nobody may write.
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE SystemCalls::openLock(const wchar_t *name)
{
    return CreateMutexW(nullptr, FALSE, name);
}

DWORD SystemCalls::lock(HANDLE lock, DWORD milliseconds)
{
    return WaitForSingleObject(lock, milliseconds);
}

BOOL SystemCalls::rename(const wchar_t *from, const wchar_t *to)
{
    return MoveFileExW(from, to, 0);
}

BOOL SystemCalls::write(HANDLE file, const char *data, DWORD size, DWORD *written)
{
    return WriteFile(file, data, size, written, nullptr);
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
            CloseHandle(handle);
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
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
    Handle file{CreateFileW(NativePath(native).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!file.valid()) {
        error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            error = 0;
        return native;
    }
    wchar_t final[32768];
    const DWORD length = GetFinalPathNameByHandleW(file.handle, final, DWORD(std::size(final)),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= std::size(final))
        return native;
    return withoutDevicePrefix(QString::fromWCharArray(final, int(length)));
}

// A temporary file is named ".FILE.tavorine-RANDOM-MARK.tmp", where the mark is drawn from
// the random part and from the file the name is given to (its volume and file index). A
// user's file of that form, a copy of a temporary file or one brought from elsewhere has
// other numbers, so the mark proves which files a writer of this program made.
const QString TemporaryInfix = QStringLiteral(".tavorine-");
const QString TemporarySuffix = QStringLiteral(".tmp");
constexpr int RandomDigits = 8;
constexpr int MarkDigits = 16;

QString markOf(const QString &random, const FileIdentity &identity)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("Tavorine temporary file");
    hash.addData(random.toLatin1());
    hash.addData(QByteArray::number(identity.device) + ':' + QByteArray::number(identity.inode));
    return QString::fromLatin1(hash.result().left(MarkDigits / 2).toHex());
}

QString temporaryPrefix(const QString &fileName)
{
    return QLatin1Char('.') + fileName + TemporaryInfix;
}

bool isLowerHex(QStringView digits)
{
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// Whether name has the form of a temporary file's name; random is then its random part.
bool hasTemporaryForm(const QString &name, const QString &fileName, QString &random)
{
    const QString prefix = temporaryPrefix(fileName);
    if (name.size() != prefix.size() + RandomDigits + 1 + MarkDigits + TemporarySuffix.size()
        || !name.startsWith(prefix, Qt::CaseInsensitive) || !name.endsWith(TemporarySuffix, Qt::CaseInsensitive)
        || name.at(prefix.size() + RandomDigits) != QLatin1Char('-'))
        return false;
    random = name.mid(prefix.size(), RandomDigits);
    return isLowerHex(random) && isLowerHex(QStringView(name).mid(prefix.size() + RandomDigits + 1, MarkDigits));
}

// Removes the temporary files that writers killed part-way left behind: ordinary files
// whose mark proves them a writer's of this program. It runs under the book's lock, which
// every writer holds from before it makes its temporary file until the file is renamed into
// place or removed, so no file found here has a writer any more. Files this cannot open
// are left alone.
void removeLeftoverTemporaries(const QString &folder, const QString &fileName)
{
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = NativePath(folder + QLatin1Char('\\') + temporaryPrefix(fileName) + "*" + TemporarySuffix);
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        QString random;
        if (!hasTemporaryForm(name, fileName, random)
            || found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::wstring path = NativePath(folder + QLatin1Char('\\') + name);
        FileIdentity identity;
        {
            Handle file{CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
            if (!file.valid() || GetFileType(file.handle) != FILE_TYPE_DISK)
                continue;
            identity = IdentityOfHandle(file.handle);
        }
        if (identity.exists && name.endsWith(markOf(random, identity) + TemporarySuffix))
            DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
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
        handle_ = DurableFile::systemCalls().openLock(NativePath(name).c_str());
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
    ~BookLock()
    {
        if (held_)
            ReleaseMutex(handle_);
        if (handle_)
            CloseHandle(handle_);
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

// Writes the temporary file in folder to the last byte, flushes it to the disk and closes
// it. Returns 0 with its path in temporary, or the system's error with nothing left behind.
DWORD writeTemporary(const QString &folder, const QString &fileName, const QByteArray &bytes, QString &temporary)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString random = QString::number(QRandomGenerator::global()->generate(), 16)
                                   .rightJustified(RandomDigits, QLatin1Char('0'));
        // Made under a name without the mark, which needs the file, and renamed at once.
        const QString unmarked = folder + QLatin1Char('\\') + temporaryPrefix(fileName) + random + TemporarySuffix;
        const HANDLE file = calls.createNew(NativePath(unmarked).c_str());
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            return error;
        }
        temporary = folder + QLatin1Char('\\') + temporaryPrefix(fileName) + random + QLatin1Char('-')
                    + markOf(random, IdentityOfHandle(file)) + TemporarySuffix;
        DWORD error = 0;
        if (!calls.rename(NativePath(unmarked).c_str(), NativePath(temporary).c_str())) {
            error = GetLastError();
            calls.close(file);
            DeleteFileW(NativePath(unmarked).c_str());
            return error;
        }
        error = writeAll(file, bytes);
        if (!error && !calls.flush(file))
            error = GetLastError();
        // Some file systems report a failed write only when the file is closed.
        if (!calls.close(file) && !error)
            error = GetLastError();
        if (error)
            DeleteFileW(NativePath(temporary).c_str());
        return error;
    }
    return ERROR_FILE_EXISTS;
}

} // namespace

namespace DurableFile {

Result replace(const QString &path, const QByteArray &bytes, const std::optional<FileIdentity> &expected)
{
    DWORD error = 0;
    const QString target = linksFollowed(path, error);
    if (error)
        return failureOnFile(error);
    const int slash = target.lastIndexOf(QLatin1Char('\\'));
    const QString folder = target.left(slash);
    const QString fileName = target.mid(slash + 1);

    const DWORD attributes = GetFileAttributesW(NativePath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return failure(ERROR_ACCESS_DENIED, QStringLiteral("it is a folder"));
        // The replacement would take the place of a write-protected file; honour the protection.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return readOnly();
        // Opened as the replacement will open it, so that a program that holds the file open
        // is told before anything is written.
        Handle existing{CreateFileW(NativePath(target).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (!existing.valid())
            return failureOnFile(GetLastError());
        if (GetFileType(existing.handle) != FILE_TYPE_DISK)
            return failure(ERROR_INVALID_FUNCTION, QStringLiteral("it is not a disk file"));
    } else if ((error = GetLastError()) != ERROR_FILE_NOT_FOUND) {
        return failureOnFile(error);
    }

    const BookLock lock(target);
    if (lock.busy()) {
        Result busy;
        busy.kind = Result::Busy;
        return busy;
    }
    if (lock.error())
        return failure(lock.error());
    removeLeftoverTemporaries(folder, fileName);

    QString temporary;
    if ((error = writeTemporary(folder, fileName, bytes, temporary)))
        return failure(error);

    const FileIdentity found = FileIdentity::ofPath(target);
    if (expected && found != *expected) {
        DeleteFileW(NativePath(temporary).c_str());
        Result changed;
        changed.kind = Result::ChangedMeanwhile;
        changed.identity = found;
        return changed;
    }
    if (!calls->replace(NativePath(temporary).c_str(), NativePath(target).c_str())) {
        error = GetLastError();
        DeleteFileW(NativePath(temporary).c_str());
        return failureOnFile(error);
    }
    Result result;
    result.identity = FileIdentity::ofPath(target);
    return result;
}

} // namespace DurableFile
