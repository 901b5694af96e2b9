#pragma once

#include "book/PhoneEntry.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// List positions and entry indexes are 16-bit signed, so the last index is at most 32,766.
constexpr int MaxEntries = 32767;

// The one in-memory copy of the phone book and the values by which the windows coordinate.
// The program keeps a single instance for the whole run and hands the windows a reference,
// so a store is never copied. Entries are reached only through the members below.
//
// A loaded book is held as it was read: the file's bytes stay in one buffer, and each entry
// read from it is its record there, so it costs little more than the file and is saved
// byte for byte as it was read. Its texts are decoded when they are asked for: a name when
// the list shows it, an entry's texts when it is shown, every name once for a sort. An
// entry the editor makes holds its texts in Unicode until it is saved.
//
// The store operations change only the entries and LastIndex; marking the book as changed
// and bringing the list of names up to date after a removal or a sort is the calling
// command's work.
class PhoneBookStore
{
public:
    PhoneBookStore() = default;
    PhoneBookStore(const PhoneBookStore &) = delete;
    PhoneBookStore &operator=(const PhoneBookStore &) = delete;
    PhoneBookStore(PhoneBookStore &&) = default;
    PhoneBookStore &operator=(PhoneBookStore &&) = default;

    QString EditMode;                   // "New" or "Edit", set just before the editor opens
    bool BookChanged = false;
    QString FileStamp;                  // the header's ten-byte stamp
    FileIdentity BookFileIdentity;      // PhoneBook.dat as last read or written; no file until then
    QByteArray BookFileBytes;           // its bytes then, as far as the book's records go

    // Unset until the file stores it or the book changes shape; unset reads as 0 in every
    // use and differs from 0 only in what the file stores.
    std::optional<qint16> LastIndex() const { return lastIndex_; }
    int LastIndexValue() const { return lastIndex_.value_or(0); }
    int EntryCount() const { return int(entries_.size()); } // LastIndexValue() + 1 once loaded
    bool IsFull() const { return LastIndexValue() + 1 >= MaxEntries; }

    // index lies in 0 to LastIndexValue().
    QString NameAt(int index) const;
    PhoneEntry EntryAt(int index) const;

    // Adds an entry with these texts at the end of a loaded book and tells the append
    // listener. Refuses, returning false and changing nothing, when the book already holds
    // MaxEntries entries.
    bool AppendEntry(const PhoneEntry &texts = {});

    // Gives the entry at index these texts, where it stands (a sync brings in a card's change).
    void ReplaceEntryAt(int index, const PhoneEntry &texts);

    // Removes the entry at index; every later entry moves down by one.
    // The caller guarantees that LastIndex is above 0 and index lies in 0 to LastIndex.
    void RemoveEntryAt(int index);

    // Orders the book by name, comparing UTF-16 code units, with exactly the outcome of an
    // exchange sort (equal names may change places, as they always have).
    void SortByName();

    // Takes over the book that another store has read: its entries, LastIndex, FileStamp
    // and file identity and bytes. EditMode, BookChanged and the append listener stay as they are.
    void TakeBook(PhoneBookStore &&read);

    // Called with the new entry's index after each append, so that a list over the book
    // shows the entry at once. An empty function stops the calls.
    void SetAppendListener(std::function<void(int index)> listener) { appendListener_ = std::move(listener); }

private:
    friend bool ParseBook(QByteArray bytes, PhoneBookStore &book, QString *problem);
    friend std::optional<QByteArray> SerialiseBook(const PhoneBookStore &book, QString *problem,
                                                   AnsiCodePage::CodePage codePage);
    friend QVector<int> EntriesWithUnstorableCharacters(const PhoneBookStore &book);
    friend class BookSearch; // reads loaded entries in the file's own bytes

    // One entry: a record of bytes_, or the editor's texts.
    struct Entry
    {
        qsizetype recordAt = 0;                 // where its record starts in bytes_
        std::shared_ptr<const PhoneEntry> made; // set for an entry the editor made
    };
    // Appends the entry's name to names.
    void appendNameOf(const Entry &entry, QString &names) const;

    QByteArray bytes_;          // the file as read; every loaded entry's record lies in it whole
    std::vector<Entry> entries_; // indexes 0 to LastIndexValue(), never empty once loaded
    std::optional<qint16> lastIndex_;
    std::function<void(int)> appendListener_;
};
