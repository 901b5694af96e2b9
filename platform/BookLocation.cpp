#include "platform/BookLocation.h"

#include "book/BookFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory)
{
    const QFileInfo book(QDir(programDirectory).filePath(BookFileName));
    return {QFileInfo(programDirectory).isWritable(), book.isFile() && book.isWritable()};
}

QString ChooseBookDirectory(const QString &programDirectory, ProgramFolderAccess access,
                            const QString &userDataDirectory)
{
    return access.folderWritable || access.bookWritable ? programDirectory : userDataDirectory;
}

QString CreateBookDirectory(const QString &directory)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(directory).toStdString(), error);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}
