#pragma once

#include "book/PhoneBookStore.h"
#include "platform/AnsiCodePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

// The bytes of the phone book file, PhoneBook.dat, worked on in memory:
//   10 bytes   stamp, written as "-09/22/00-", never checked
//    2 bytes   tag: 0 when LastIndex is unset, 2 when a signed 16-bit LastIndex follows
//   records    LastIndex + 1 of them (one when unset), each the four texts Name, Address,
//              Notes, Phones as a 16-bit byte count and that many bytes in the ANSI code
//              page (platform/AnsiCodePage.h)
// Integers are little-endian. A read past the end of the bytes yields zero bytes, so no
// bytes at all are a book of one blank entry. Bytes after the last record, left by older
// copies of the program that saved in place, are ignored.

// The four texts of the entry record that starts at record and lies whole in memory, in the
// order the file stores them: name, address, notes, phones.
std::array<QByteArrayView, 4> RecordTexts(const char *record);

inline const QString SavedFileStamp = QStringLiteral("-09/22/00-");
constexpr int MaxTextBytes = 65534;

// Reads a book from the file's bytes into the store, which keeps them and refers to its
// entries' records within them; bytes handed over with std::move are kept without a copy,
// and only a record that the end of the bytes cuts short is padded. Bytes that are no book
// this program understands leave the store as it was; problem then says why, as a sentence.
bool ParseBook(QByteArray bytes, PhoneBookStore &book, QString *problem);

// The file's bytes for the store, stamped with SavedFileStamp. Loaded entries are written as
// they were read; the editor's entries are encoded, and characters the code page cannot
// hold are written as '?'. A text of the editor's too long for the file gives nothing;
// problem then names the entry and the field, and counts the text's bytes as the code page
// writes them. The editor's texts are written in codePage, by default the system's.
std::optional<QByteArray> SerialiseBook(const PhoneBookStore &book, QString *problem,
                                        AnsiCodePage::CodePage codePage = AnsiCodePage::SystemCodePage);

// The indexes of the entries holding characters that the file's code page cannot store:
// only entries the editor made can, since loaded ones are kept in the file's own bytes.
QVector<int> EntriesWithUnstorableCharacters(const PhoneBookStore &book);

// Tells a reader how many bytes of a file hold the book, so that it reads those and no
// more: bytes after the last record cost nothing. Given the file's first bytes, as many as
// have been read so far, it walks the header and the texts' length fields (resuming where
// the last call stopped, so the whole walk costs one pass) and returns how far the file
// must at least be read for the walk to go on. Once that is no more than the bytes given,
// it is the size of the book; past the end of a short file there is nothing more to read.
//
// A file too large to read before its extent is known is walked by its length fields alone:
// once bytesNeeded() has walked the header, finishWalk() reads each remaining length
// field with fieldAt (its two bytes at an offset of the file, false when they cannot be
// read) and returns the size of the book, or -1 when a field cannot be read. Bytes past the
// end of the file read as zero, as the parser reads them, so the size may be larger than
// the file's by the blank records that a short file promises.
class BookExtent
{
public:
    qsizetype bytesNeeded(const QByteArray &firstBytes);
    bool headerWalked() const { return textsLeft_ >= 0; }
    qint64 finishWalk(qint64 fileSize, const std::function<bool(qint64 offset, char field[2])> &fieldAt);

private:
    qsizetype next_ = 0;   // where the next length field begins
    qint64 textsLeft_ = -1; // texts whose length is still unread; unknown before the header
};
