#pragma once

#include "book/PhoneBookStore.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// The bytes of the phone book file, PhoneBook.dat, worked on in memory:
//   10 bytes   stamp, written as "-09/22/00-", never checked
//    2 bytes   tag: 0 when LastIndex is unset, 2 when a signed 16-bit LastIndex follows
//   records    LastIndex + 1 of them (one when unset), each the four texts Name, Address,
//              Notes, Phones as a 16-bit byte count and that many Windows-1252 bytes
// Integers are little-endian. A read past the end of the bytes yields zero bytes, so no
// bytes at all are a book of one blank entry. Bytes after the last record, left by older
// copies of the program that saved in place, are ignored.

inline const QString SavedFileStamp = QStringLiteral("-09/22/00-");
constexpr int MaxTextBytes = 65534;

// Reads a book from the file's bytes into the store. Bytes that are no book this program
// understands leave the store as it was; problem then says why, as a sentence.
bool ParseBook(const QByteArray &bytes, PhoneBookStore &book, QString *problem);

// The file's bytes for the store, stamped with SavedFileStamp. Texts the code page cannot
// hold are written with '?' in their place. A text too long for the file gives nothing;
// problem then names the entry and the field.
std::optional<QByteArray> SerialiseBook(const PhoneBookStore &book, QString *problem);

// The indexes of the entries holding characters that the file's code page cannot store.
QVector<int> EntriesWithUnstorableCharacters(const PhoneBookStore &book);
