#include "platform/BookLocation.h"

#include <QDir>

#include <filesystem>
#include <system_error>

QString ChooseBookDirectory(const QString &programDirectory, ProgramFolderAccess access,
                            const QString &userDataDirectory)
{
    if (access.bookWritable)
        return programDirectory;
    return access.folderWritable && !access.installed ? programDirectory : userDataDirectory;
}

QString CreateBookDirectory(const QString &directory)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(directory.toStdU16String()), error);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}

bool IsInInstallFolder(const QString &programDirectory, const QStringList &installFolders)
{
    const QString program = QDir::cleanPath(QDir::fromNativeSeparators(programDirectory)) + QLatin1Char('/');
    for (const QString &folder : installFolders) {
        const QString install = QDir::cleanPath(QDir::fromNativeSeparators(folder));
        if (!install.isEmpty() && program.startsWith(install + QLatin1Char('/'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
