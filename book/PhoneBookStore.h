#pragma once

#include "book/PhoneEntry.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// List positions and entry indexes are 16-bit signed, so the last index is at most 32,766.
constexpr int MaxEntries = 32767;

// The one in-memory copy of the phone book and the values by which the windows coordinate.
// The program keeps a single instance for the whole run and hands the windows a reference,
// so a store is never copied. Entries are reached only through the members below: the
// store keeps them in its own form and guards their number. The store operations change
// only the entries and LastIndex; marking the book as changed and bringing the list of
// names up to date after a removal or a sort is the calling command's work.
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

    // Removes the entry at index; every later entry moves down by one.
    // The caller guarantees that LastIndex is above 0 and index lies in 0 to LastIndex.
    void RemoveEntryAt(int index);

    // Orders the book by name, comparing UTF-16 code units, with exactly the outcome of an
    // exchange sort (equal names may change places, as they always have).
    void SortByName();

    // Called with the new entry's index after each append, so that a list over the book
    // shows the entry at once. An empty function stops the calls.
    void SetAppendListener(std::function<void(int index)> listener) { appendListener_ = std::move(listener); }

private:
    friend bool ParseBook(const QByteArray &bytes, PhoneBookStore &book, QString *problem);
    friend std::optional<QByteArray> SerialiseBook(const PhoneBookStore &book, QString *problem);
    friend QVector<int> EntriesWithUnstorableCharacters(const PhoneBookStore &book);

    QVector<PhoneEntry> entries_;       // indexes 0 to LastIndexValue(), never empty once loaded
    std::optional<qint16> lastIndex_;
    std::function<void(int)> appendListener_;
};
