#include "platform/BookLocation.h"

#include "platform/HelpViewer.h"
#include "platform/SystemError.h"
#include "platform/posix/DurableFileCalls_p.h"
#include "platform/posix/FileAttributes_p.h"
#include "platform/posix/SystemPath_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of a path of the system's bytes: "/" for a name at the root.
QByteArray folderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
}

// Syncs the folder at path, so that the names in it are on the disk.
int syncFolder(const QByteArray &path)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const int folder = calls.openDirectory(path.constData());
    if (folder < 0)
        return errno;
    const int error = calls.syncDirectory(folder) == 0 ? 0 : errno;
    calls.close(folder);
    return error;
}

QString reason(int error) { return SystemErrorText(error); }

} // namespace

ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory)
{
    const QByteArray folder = SystemPath(programDirectory);
    const QByteArray book = folder + '/' + SystemPath(BookFileName);
    struct stat status {};
    const bool bookIsFile = ::stat(book.constData(), &status) == 0 && S_ISREG(status.st_mode);
    // An installed program finds its help file in the tree's data folder, not beside itself.
    const QDir program(programDirectory);
    const bool installed = QFileInfo(HelpFilePath(programDirectory)).absolutePath() != program.absolutePath();
    return {::access(folder.constData(), W_OK) == 0, bookIsFile && ::access(book.constData(), W_OK) == 0, installed,
            bookIsFile && ::access(book.constData(), R_OK) == 0};
}

QString ExecutableDirectory()
{
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || size == ssize_t(sizeof path))
        return QCoreApplication::applicationDirPath();
    return PathFromSystem(folderOf(QByteArray(path, size)));
}

QString UserBookDirectory()
{
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        // A relative HOME would name another folder from every current folder.
        const passwd *user = ::getpwuid(::getuid());
        home = user && user->pw_dir ? QByteArray(user->pw_dir) : QByteArray("/");
    }
    return UserDataDirectory(PathFromSystem(qgetenv("XDG_DATA_HOME")), PathFromSystem(home),
                             QCoreApplication::applicationName());
}

bool HoldsBook(const QString &directory)
{
    struct stat status {};
    return ::lstat((SystemPath(directory) + '/' + SystemPath(BookFileName)).constData(), &status) == 0;
}

QString CreateBookDirectory(const QString &directory)
{
    DurableFile::SystemCalls &calls = DurableFile::systemCalls();
    const QByteArray target = SystemPath(QDir::cleanPath(QDir(directory).absolutePath()));
    // The missing folders, from the innermost out, up to the nearest name on the way that is there.
    QVector<QByteArray> missing;
    QByteArray nearest = target;
    struct stat status {};
    while (calls.linkStatus(nearest.constData(), &status) != 0) {
        if (errno != ENOENT)
            return reason(errno);
        missing.append(nearest);
        nearest = folderOf(nearest);
    }
    if (S_ISLNK(status.st_mode) && calls.status(nearest.constData(), &status) != 0) {
        if (errno != ENOENT)
            return reason(errno);
        char pointsTo[PATH_MAX];
        const ssize_t size = calls.readLink(nearest.constData(), pointsTo, sizeof pointsTo);
        return QStringLiteral("\"%1\" is a link to \"%2\", which does not exist")
            .arg(PathFromSystem(nearest), PathFromSystem(QByteArray(pointsTo, size > 0 ? int(size) : 0)));
    }
    if (!S_ISDIR(status.st_mode))
        return reason(ENOTDIR);
    for (auto folder = missing.crbegin(); folder != missing.crend(); ++folder) {
        struct stat above {};
        if (calls.status(folderOf(*folder).constData(), &above) != 0)
            return reason(errno);
        // Created for its owner alone, whatever the umask, before anything is in it to see.
        if (calls.makeDirectory(folder->constData(), 0700) != 0 && errno != EEXIST)
            return reason(errno);
        const int made = calls.openDirectory(folder->constData());
        if (made < 0)
            return reason(errno);
        FileAttributes attributes = NewFileAttributes(calls, above);
        attributes.mode = 0700;
        const QString notKept = GiveAttributes(calls, made, attributes);
        calls.close(made);
        if (!notKept.isEmpty())
            return notKept;
        if (const int error = syncFolder(folderOf(*folder)))
            return reason(error);
    }
    if (!missing.isEmpty())
        if (const int error = syncFolder(target))
            return reason(error);
    return {};
}
