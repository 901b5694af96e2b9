#pragma once

// Helpers for tests that put a phone book file on disk and read it back.

#include "book/BookFile.h"
#include "platform/AnsiCodePage.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

inline QByteArray fromHex(const char *spacedHex)
{
    return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""));
}

inline QString bookPath(const QString &directory)
{
    return QDir(directory).filePath(BookFileName);
}

// Every name in the folder, hidden ones included, so that a leftover file shows.
inline QStringList namesInFolder(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

// The book and the one that its last save replaced (PreviousBookPath), in the order of their names.
inline QStringList bookAndPrevious()
{
    return {QStringLiteral("PhoneBook.bak"), BookFileName};
}

inline void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file %s", qPrintable(path));
}

// What the file at path holds, or "<missing>".
inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeBookFile(const QString &directory, const QByteArray &bytes)
{
    writeFileBytes(bookPath(directory), bytes);
}

// Puts the book file's last write a day back, as if another program had written it a while
// ago: a load waits for a file that ends before its records to be left alone for a moment,
// counted from its last write, and a test need not wait that out.
inline void backDateBookFile(const QString &directory)
{
    QFile file(bookPath(directory));
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime))
        qFatal("cannot put the test book's last write back");
}

inline QByteArray readBookFile(const QString &directory)
{
    return readFileBytes(bookPath(directory));
}

// A text as the file stores it, in the code page (the system's ANSI code page by default).
inline QByteArray ansiBytes(const QString &text, AnsiCodePage::CodePage codePage = AnsiCodePage::SystemCodePage)
{
    QByteArray bytes(text.size() * AnsiCodePage::maxBytesPerCodeUnit(codePage), Qt::Uninitialized);
    bytes.truncate(AnsiCodePage::encodeInto(bytes.data(), text, codePage) - bytes.constData());
    return bytes;
}

// The bytes of one stored text: its 16-bit length and its bytes in the ANSI code page.
inline QByteArray storedText(const QByteArray &bytes)
{
    QByteArray out;
    out.append(char(bytes.size() & 0xFF)).append(char(bytes.size() >> 8));
    return out + bytes;
}

// A whole file: the stamp, tag 2 with the last index, and the entries' four texts
// (name, address, notes, phones).
inline QByteArray bookFileBytes(const QVector<QVector<QByteArray>> &entries)
{
    QByteArray out("-09/22/00-");
    const int lastIndex = int(entries.size()) - 1;
    out.append('\x02').append('\x00').append(char(lastIndex & 0xFF)).append(char(lastIndex >> 8));
    for (const auto &texts : entries)
        for (const QByteArray &text : texts)
            out += storedText(text);
    return out;
}

// The texts of all the store's entries, for comparing whole books.
inline QVector<PhoneEntry> entriesOf(const PhoneBookStore &book)
{
    QVector<PhoneEntry> entries;
    for (int index = 0; index < book.EntryCount(); ++index)
        entries.append(book.EntryAt(index));
    return entries;
}

// A book read from a file that holds these entries, as the file's bytes in the code page.
inline PhoneBookStore bookOfLoadedEntries(const QVector<PhoneEntry> &entries)
{
    QVector<QVector<QByteArray>> stored;
    for (const PhoneEntry &entry : entries)
        stored.append({ansiBytes(entry.Name), ansiBytes(entry.Address), ansiBytes(entry.Notes), ansiBytes(entry.Phones)});
    PhoneBookStore book;
    QString problem;
    if (!ParseBook(bookFileBytes(stored), book, &problem))
        qFatal("the test book does not parse");
    return book;
}

// A loaded book that holds just these entries, made as the editor makes them: in Unicode,
// to be encoded when the book is saved. Its LastIndex is set.
inline PhoneBookStore bookOfNewEntries(const QVector<PhoneEntry> &entries)
{
    PhoneBookStore book;
    QString problem;
    if (!ParseBook(QByteArray(), book, &problem))
        qFatal("a fresh book does not parse");
    for (const PhoneEntry &entry : entries)
        book.AppendEntry(entry);
    book.RemoveEntryAt(0); // the fresh book's blank entry
    return book;
}
