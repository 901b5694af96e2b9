#include "app/BookArgument.h"

#include "app/CommandLine.h"
#include "book/BookFile.h"
#include "book/BookFormat.h"
#include "book/PhoneBookStore.h"
#include "ui/Platform.h"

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
    // A folder without a book has a new one, which nothing here writes unless an import adds
    // to it: the command leaves no file behind but the one it was asked for.
    const QFileInfo file(QDir(directory).filePath(BookFileName));
    if (!file.exists() && !file.isSymLink()) {
        QString problem;
        ParseBook(QByteArray(), book, &problem); // an empty file is a new book
        return book;
    }
    const BookFileResult read = LoadBook(book, directory);
    if (!read.ok())
        ExitWithError(read.error);
    return book;
}
