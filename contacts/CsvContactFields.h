#pragma once

#include "contacts/Contact.h"
#include "contacts/CsvTable.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// What Google's and Outlook's columns have in common: dates, names, and the cells of a row.

// A date cell read as every date is (ContactDates.h): the contact's form ("1970-05-10",
// "--05-10"), an empty text for Outlook's empty date "0/0/00" and for blanks, and nothing
// for a text that is no date.
std::optional<QString> ReadCsvDate(QStringView text);

// The name a contact is listed under in the book, "Last, First", from the parts a contacts
// file has: "Last, Given" when it has both, else the one it has, else the first fallback
// that is not empty. A name not in two parts is the whole family name, as the book has it.
void SetContactName(Contact &contact, const QString &given, const QString &family, const QStringList &fallbacks);

// Two parts of a name with a blank between them, or the one that is not empty.
QString JoinedName(const QString &first, const QString &second);

// The given and family names to write for a contact: the split name, or the whole name
// as the given name when the book's name has no "Last, First" form, as phones keep one.
struct WrittenName
{
    QString given;
    QString family;
};
WrittenName NameToWrite(const Contact &contact);

// A cell of the row without its edge blanks, empty where the row is shorter than its
// header or the column is missing (-1); RawCell keeps the blanks, for notes.
inline QString RawCell(const QStringList &row, int column)
{
    return column >= 0 && column < row.size() ? row[column] : QString();
}
inline QString Cell(const QStringList &row, int column)
{
    return RawCell(row, column).trimmed();
}

// A number as a cell holds it: with its note in brackets after it ("555-0101 (Ann)"), which
// the book reads back as the note; a number of no kind has a label instead.
QString NumberWithNote(const ContactPhone &phone);

// Google joins several values in one cell with " ::: ".
QStringList SplitJoinedValues(const QString &cell);

// A label as Google writes it, without the "* " that marks the first choice.
QString PlainLabel(const QString &label);

// Non-empty cells of a row that lies beyond the header.
void KeepCellsBeyondHeader(Contact &contact, const QStringList &row, qsizetype headerSize);

// Whether every cell of the row is empty: a row that holds no contact.
bool IsEmptyRow(const QStringList &row);
