/*
 * Opens the book for reading on Windows, and creates it empty when nothing is there yet.
 * openForReading refuses device names without opening them, opens the file through DurableFile's
 * replaceable system calls, and tells a missing file apart from a link whose end is gone. It
 * accepts only disk files that are not folders, and hands each one out as a HandleFile, wrapped
 * first if a test set the shared wrapper. createEmpty makes a file only where none exists and
 * records the identity of the file it made.
 */
#include "platform/BookFileAccess.h"

#include "platform/QuietIdentity_p.h"
#include "platform/SystemError.h"
#include "platform/windows/DurableFileCalls_p.h"
#include "platform/windows/FileIdentity_p.h"
#include "platform/windows/NativePath_p.h"

#include <QDir>
#include <QFileInfo>


namespace BookFileAccess {
namespace {

SystemError systemError(DWORD number)
{
    return {int(number), SystemErrorText(int(number))};
}

// Names that Windows gives to devices in every folder, with any extension: "NUL.dat" is
// the null device as much as "NUL" is. (Plain string work: the book is read on a thread of
// its own, and a regular expression's per-thread stack would outlive it.)
bool isReservedDeviceName(const QString &path)
{
    if (QDir::toNativeSeparators(path).startsWith(QLatin1String("\\\\.\\")))
        return true;
    QString name = QFileInfo(path).fileName();
    // Example: "nul .txt" keeps "nul " before the first dot, which becomes "NUL" after trimming
    // and upper-casing. With no dot, indexOf gives -1 and left(-1) keeps the whole name.
    name = name.left(name.indexOf(QLatin1Char('.'))).trimmed().toUpper();
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (plain.contains(name))
        return true;
    // COM1 to COM9 and LPT1 to LPT9, the superscript digits too.
    const QString numbered = QStringLiteral("123456789\u00B9\u00B2\u00B3");
    // Example: "COM²" and "LPT9" are devices, while "COM0" and "COM10" are not.
    return name.size() == 4 && (name.startsWith(QLatin1String("COM")) || name.startsWith(QLatin1String("LPT")))
           && numbered.contains(name.at(3));
}

FileKind kindOfType(DWORD type)
{
    switch (type) {
    case FILE_TYPE_PIPE:
        return FileKind::NamedPipe;
    case FILE_TYPE_CHAR:
        return FileKind::Device;
    default:
        return FileKind::Other;
    }
}

qint64 systemTimeNow()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return qint64(quint64(now.dwHighDateTime) << 32 | now.dwLowDateTime) * 100;
}

class HandleFile : public ReadableFile
{
public:
    explicit HandleFile(HANDLE handle) : handle_(handle) {}
    // The handle is owned by this object and is closed through the same replaceable calls that
    // opened it.
    ~HandleFile() override { DurableFile::systemCalls().close(handle_); }
    HandleFile(const HandleFile &) = delete;
    HandleFile &operator=(const HandleFile &) = delete;

    std::optional<FileIdentity> identity(int quietMilliseconds) override
    {
        return QuietIdentity([this] { return IdentityOfHandle(handle_); }, systemTimeNow, quietMilliseconds);
    }

    qint64 readAt(qint64 offset, char *into, qint64 size, SystemError &error) override
    {
        DWORD got = 0;
        // Each call reads at most 1 << 30 bytes, so the size fits a DWORD and a caller gets fewer
        // bytes and reads again. The explicit offset means no file position is shared between
        // reads.
        if (DurableFile::systemCalls().readAt(handle_, into, DWORD(std::min<qint64>(size, 1 << 30)), &got,
                                              ULONGLONG(offset)))
            return got;
        const DWORD failure = GetLastError();
        // Reading at or past the end answers with 0 bytes, which stands for the end of the file,
        // not for an error.
        if (failure == ERROR_HANDLE_EOF)
            return 0;
        error = systemError(failure);
        return -1;
    }

private:
    HANDLE handle_;
};

// Stays empty unless wrapOpenedFilesForTesting sets it; every later opened file then passes
// through it.
FileWrapper wrapper;

} // namespace

Opening openForReading(const QString &path)
{
    Opening opening;
    // A device could block the start or answer with anything: it is refused unopened.
    if (isReservedDeviceName(path)) {
        opening.outcome = Opening::NotAnOrdinaryFile;
        opening.kind = FileKind::Device;
        return opening;
    }
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const HANDLE handle = calls.openForReading(NativePath(path).c_str());
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Other failures, such as a denied access, are reported as errors and never as a missing
        // file.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            opening.error = systemError(error);
            return opening;
        }
        // A link whose end is missing is there itself.
        const DWORD attributes = calls.attributes(NativePath(path).c_str());
        // The attributes are those of the name itself, so a reparse point whose target is gone
        // still counts as there.
        if (attributes != INVALID_FILE_ATTRIBUTES && attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            opening.outcome = Opening::LinkToNothing;
            opening.linkEnd = path;
        } else {
            opening.outcome = Opening::Missing;
        }
        return opening;
    }
    // The file is wrapped at once so that the handle is closed on every early return below.
    std::unique_ptr<ReadableFile> file = std::make_unique<HandleFile>(handle);
    const DWORD type = calls.fileType(handle);
    // FILE_TYPE_UNKNOWN is also a valid answer, so it counts as a failure only when the last error
    // is set.
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        opening.error = systemError(GetLastError());
        return opening;
    }
    if (type != FILE_TYPE_DISK) {
        opening.outcome = Opening::NotAnOrdinaryFile;
        opening.kind = kindOfType(type);
        return opening;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!calls.fileInformation(handle, &information)) {
        opening.error = systemError(GetLastError());
        return opening;
    }
    // openForReading opens with backup semantics, so a folder opens like a file and has to be
    // refused here.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        opening.outcome = Opening::NotAnOrdinaryFile;
        opening.kind = FileKind::Folder;
        return opening;
    }
    opening.outcome = Opening::Opened;
    opening.file = wrapper ? wrapper(std::move(file)) : std::move(file);
    return opening;
}

Creation createEmpty(const QString &path, FileIdentity &identity, SystemError &error)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const HANDLE file = calls.createNew(NativePath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        // Either code means something already holds the path, and error is left untouched.
        if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS)
            return Creation::AlreadyThere;
        error = systemError(failure);
        return Creation::Failed;
    }
    // The identity is read from the handle before it is closed, so it is that of the file this
    // call created.
    identity = IdentityOfHandle(file);
    calls.close(file);
    return Creation::Created;
}

void pauseBeforeReadingAgain(int milliseconds)
{
    DurableFile::systemCalls().pause(milliseconds);
}

void wrapOpenedFilesForTesting(FileWrapper wrap)
{
    wrapper = std::move(wrap);
}

} // namespace BookFileAccess
