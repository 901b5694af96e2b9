#include "book/BookFile.h"

#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString describe(const QString &path) { return QDir::toNativeSeparators(path); }

BookFileResult unreadable(const QString &path, const QString &why)
{
    return {BookFileOutcome::Unreadable,
            QStringLiteral("The phone book \"%1\" cannot be read: %2").arg(describe(path), why)};
}

BookFileResult notABook(const QString &path, const QString &what)
{
    return {BookFileOutcome::Unreadable, QStringLiteral("\"%1\" is not a phone book this program can read: %2 "
                                                        "The file has been left as it is.")
                                             .arg(describe(path), what)};
}

} // namespace

BookFileResult LoadBook(PhoneBookStore &book, const QString &directory)
{
    QDir::setCurrent(directory);
    const QString path = QDir(directory).filePath(BookFileName);

    QByteArray bytes;
    QFile file(path);
    if (QFileInfo(path).isDir())
        return unreadable(path, QStringLiteral("it is a folder."));
    if (!QFileInfo::exists(path)) {
        // Leave an empty file, as the program always has; a directory that refuses it
        // only matters when the book is saved, and the save says so then.
        file.open(QIODevice::WriteOnly);
    } else {
        if (!file.open(QIODevice::ReadOnly))
            return unreadable(path, file.errorString() + '.');
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return unreadable(path, file.errorString() + '.');
    }
    file.close();

    QString problem;
    if (!ParseBook(bytes, book, &problem))
        return notABook(path, problem);
    return {};
}

BookFileResult SaveBook(PhoneBookStore &book, const QString &directory)
{
    QDir::setCurrent(directory);
    const QString path = QDir(directory).filePath(BookFileName);

    QString problem;
    const std::optional<QByteArray> bytes = SerialiseBook(book, &problem);
    if (!bytes)
        return {BookFileOutcome::NotSaved,
                QStringLiteral("The phone book was not saved: %1 Shorten it and save again.").arg(problem)};

    const DurableFile::Result replaced = DurableFile::replace(path, *bytes);
    if (!replaced.ok())
        return {replaced.diskFull() ? BookFileOutcome::DiskFull : BookFileOutcome::NotSaved,
                QStringLiteral("The phone book could not be saved to \"%1\": %2.")
                    .arg(describe(path), replaced.reason)};
    book.FileStamp = SavedFileStamp;
    book.BookChanged = false;
    return {};
}
