#pragma once

#include "book/PhoneEntry.h"

#include <QString>
#include <QVector>

#include <optional>

// List positions and entry indexes are 16-bit signed, so the last index is at most 32,766.
constexpr int MaxEntries = 32767;

// The one in-memory copy of the phone book and the values by which the windows coordinate.
// The program keeps a single instance for the whole run and hands the windows a reference.
// The store operations change only Entries and LastIndex; marking the book as changed and
// bringing the list of names up to date is the calling command's work.
class PhoneBookStore
{
public:
    QVector<PhoneEntry> Entries;        // indexes 0 to LastIndexValue(), never empty once loaded
    std::optional<qint16> LastIndex;    // unset until the file stores it or the book changes shape
    QString EditMode;                   // "New" or "Edit", set just before the editor opens
    bool BookChanged = false;
    QString FileStamp;                  // the header's ten-byte stamp

    // Unset reads as 0 in every use; it differs from 0 only in what the file stores.
    int LastIndexValue() const { return LastIndex.value_or(0); }
    bool IsFull() const { return LastIndexValue() + 1 >= MaxEntries; }

    // Adds an entry with four empty texts at the end. Refuses, returning false and changing
    // nothing, when the book already holds MaxEntries entries.
    bool AppendEntry();

    // Removes the entry at index; every later entry moves down by one.
    // The caller guarantees that LastIndex is above 0 and index lies in 0 to LastIndex.
    void RemoveEntryAt(int index);

    // Orders the book by name, comparing UTF-16 code units, with exactly the outcome of an
    // exchange sort (equal names may change places, as they always have).
    void SortByName();
};
