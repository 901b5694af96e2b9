#include "app/BookArgument.h"

#include "app/CommandLine.h"
#include "book/BookFile.h"
#include "book/PhoneBookStore.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

BookFolders BookFoldersOf(const QString &book)
{
    if (book.isEmpty())
        return Platform().BookLocation();
    const QFileInfo path(book);
    if (path.isDir())
        return {path.absoluteFilePath(), path.absoluteFilePath()};
    if (path.fileName().compare(BookFileName, Qt::CaseInsensitive) == 0)
        return {path.absolutePath(), path.absolutePath()};
    ExitWithError(QStringLiteral("--book names a folder or its %1, not %2.").arg(BookFileName, QDir::toNativeSeparators(book)));
}

PhoneBookStore LoadedBook(const QString &directory)
{
    PhoneBookStore book;
    // Reading the book makes its folder the current one; the file named on the command line
    // is where the user meant it, in the folder the command was given in.
    const QString givenIn = QDir::currentPath();
    const BookFileResult read = LoadBook(book, directory);
    QDir::setCurrent(givenIn);
    if (!read.ok())
        ExitWithError(read.error);
    return book;
}
