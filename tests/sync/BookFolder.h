#pragma once

// A book in a folder of its own, written and read through the book's file as the program
// does, and synced by the program itself: tavorine --sync, as a user or a timer runs it.

#include "SyncSides.h"

#include "book/BookFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <utility>

inline QString program()
{
    return QCoreApplication::applicationDirPath() + "/tavorine";
}

class BookFolder
{
public:
    QString path() const { return dir_.path(); }

    // A file of the folder as it is (PhoneBook.dat, PhoneBook.sync), or nothing.
    QByteArray bytesOf(const QString &name) const
    {
        QFile file(QDir(dir_.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void write(const std::vector<PhoneEntry> &entries)
    {
        SyncSides sides(entries); // a loaded store holding just these entries
        sides.book.BookChanged = true;
        const QString here = QDir::currentPath();
        const BookFileResult saved = SaveBook(sides.book, dir_.path(), readIdentity());
        QDir::setCurrent(here);
        if (!saved.saved())
            qFatal("cannot write the test book: %s", qPrintable(saved.error));
    }

    std::vector<PhoneEntry> read() const
    {
        PhoneBookStore book;
        const QString here = QDir::currentPath();
        const BookFileResult loaded = LoadBook(book, dir_.path());
        QDir::setCurrent(here);
        if (!loaded.ok())
            qFatal("cannot read the test book: %s", qPrintable(loaded.error));
        std::vector<PhoneEntry> entries;
        for (int i = 0; i < book.EntryCount(); ++i)
            entries.push_back(book.EntryAt(i));
        return entries;
    }

    QStringList summary() const
    {
        QStringList all;
        for (const PhoneEntry &entry : read()) {
            if (!IsBlankEntry(entry))
                all.append(summaryOf(entry));
        }
        all.sort();
        return all;
    }

    // tavorine --sync with these arguments: its exit code, and what it printed.
    std::pair<int, QString> sync(QStringList arguments, const QString &password) const
    {
        QProcess tavorine;
        arguments.prepend(QStringLiteral("--sync"));
        arguments << QStringLiteral("--book") << dir_.path();
        if (!password.isNull())
            arguments << QStringLiteral("--password-command") << QStringLiteral("printf '%s\\n' '%1'").arg(password);
        tavorine.start(program(), arguments);
        tavorine.closeWriteChannel();
        if (!tavorine.waitForFinished(120000))
            return {-1, QStringLiteral("no end")};
        return {tavorine.exitCode(), QString::fromUtf8(tavorine.readAllStandardOutput() + tavorine.readAllStandardError()).trimmed()};
    }

private:
    std::optional<FileIdentity> readIdentity() const
    {
        if (!QFile::exists(QDir(dir_.path()).filePath(BookFileName)))
            return std::nullopt;
        PhoneBookStore book;
        const QString here = QDir::currentPath();
        LoadBook(book, dir_.path());
        QDir::setCurrent(here);
        return book.BookFileIdentity;
    }

    QTemporaryDir dir_;
};
