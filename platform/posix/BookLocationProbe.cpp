#include "platform/BookLocation.h"

#include "platform/HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

ProgramFolderAccess ProbeProgramFolder(const QString &programDirectory)
{
    const QDir program(programDirectory);
    const QFileInfo book(program.filePath(BookFileName));
    // An installed program finds its help file in the tree's data folder, not beside itself.
    const bool installed = QFileInfo(HelpFilePath(programDirectory)).absolutePath() != program.absolutePath();
    return {QFileInfo(programDirectory).isWritable(), book.isFile() && book.isWritable(), installed};
}

QString UserBookDirectory()
{
    return UserDataDirectory(qgetenv("XDG_DATA_HOME"), QDir::homePath(), QCoreApplication::applicationName());
}
