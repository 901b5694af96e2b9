/*
 * Decides where the book lives from the arguments alone, touching no file: the folders to read and
 * save, the user's data folder, and whether the program lies under an install folder.
 */
#include "platform/BookLocation.h"

#include <QDir>

BookFolders ChooseBookFolders(const QString &programDirectory, ProgramFolderAccess access,
                              const QString &userDataDirectory, bool userBookExists)
{
    // A writable book, or a writable folder outside an installed tree, keeps both beside the
    // program.
    if (access.bookWritable || (access.folderWritable && !access.installed))
        return {programDirectory, programDirectory};
    if (access.bookReadable && !userBookExists)
        return {programDirectory, userDataDirectory};
    return {userDataDirectory, userDataDirectory};
}

QString UserDataDirectory(const QString &dataHome, const QString &home, const QString &applicationName)
{
    const QString base = !dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)
                             ? dataHome
                             : QDir(home).filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(base).filePath(applicationName));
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
        // Slashes appended to both make C:/Prog match C:/Prog/App but not C:/Programs/App; an
        // empty folder name is skipped, as its slash alone would match too much.
        if (!install.isEmpty() && program.startsWith(install + QLatin1Char('/'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
