#include "platform/BookLocation.h"

#include "book/BookFile.h"
#include "platform/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory)
{
    const QDir program(programDirectory);
    const QFileInfo book(program.filePath(BookFileName));
    // An installed program finds its help file in the tree's data folder, not beside itself.
    const bool installed = QFileInfo(HelpFilePath(programDirectory)).absolutePath() != program.absolutePath();
    return {QFileInfo(programDirectory).isWritable(), book.isFile() && book.isWritable(), installed};
}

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
    std::filesystem::create_directories(QFile::encodeName(directory).toStdString(), error);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}
