#include "platform/BookLocation.h"

#include <QDir>

#include <filesystem>
#include <system_error>
#include <vector>

QString ChooseBookDirectory(const QString &programDirectory, ProgramFolderAccess access,
                            const QString &userDataDirectory)
{
    if (access.bookWritable)
        return programDirectory;
    return access.folderWritable && !access.installed ? programDirectory : userDataDirectory;
}

QString UserDataDirectory(const QByteArray &xdgDataHome, const QString &home, const QString &applicationName)
{
    const QString dataHome = QFile::decodeName(xdgDataHome);
    const QString base = !dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)
                             ? dataHome
                             : QDir(home).filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(base).filePath(applicationName));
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
        if (!fs::create_directory(*folder, error) && error)
            return QString::fromLocal8Bit(error.message());
        fs::permissions(*folder, fs::perms::owner_all, fs::perm_options::replace, error);
        if (error)
            return QString::fromLocal8Bit(error.message());
    }
    if (!fs::is_directory(target, error))
        return notAFolder;
    return {};
}

bool IsInInstallFolder(const QString &programDirectory, const QStringList &installFolders)
{
    // Windows' names, whichever system compares them.
    const auto windowsPath = [](QString path) {
        return QDir::cleanPath(path.replace(QLatin1Char('\\'), QLatin1Char('/')));
    };
    const QString program = windowsPath(programDirectory) + QLatin1Char('/');
    for (const QString &folder : installFolders) {
        const QString install = windowsPath(folder);
        if (!install.isEmpty() && program.startsWith(install + QLatin1Char('/'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
