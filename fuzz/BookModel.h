#pragma once

// A small model of the phone book file and of the store's operations, written apart from the
// program's own code, against which the fuzz target checks the real file code. It keeps each
// text as the bytes the file stores, and sorts with the exchange sort itself.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

struct ModelBook
{
    std::optional<int> lastIndex;                // unset for the empty tag
    std::vector<std::array<QByteArray, 4>> entries; // name, address, notes, phones, as stored

    // The book in the file's bytes, or nothing when they are no book.
    static std::optional<ModelBook> read(const QByteArray &file);
    // How many entries the file's bytes say the book has, without reading them; 0 for no book.
    static int claimedEntries(const QByteArray &file);
    QByteArray written() const;

    void append(const std::array<QByteArray, 4> &texts);
    void removeAt(int index);
    void sortByName();
};

// Windows-1252 to Unicode, the five bytes the code page leaves out as the C1 controls.
QString ModelDecode(const QByteArray &bytes);
