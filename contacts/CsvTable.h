#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// Comma-separated values as RFC 4180 has them: fields separated by commas, rows by CR LF,
// a field that holds a comma, a quote, a line break or edge blanks written between quotes
// with its quotes doubled.

// Room for a usual contact's row, at once for all of them: pages of it that the rows do not
// reach are never touched.
constexpr qsizetype ExpectedRowBytes = 512;

// Writes rows one at a time, each ended by CR LF, in UTF-8 after a byte-order mark, so that
// a large file costs its bytes and one row, never a table of all its rows or a copy in
// UTF-16. Line breaks inside a field are kept as they stand.
class CsvWriter
{
public:
    // The header row; expectedBytes is room taken at once for the file, to spare the copies
    // of a growing buffer.
    CsvWriter(const QStringList &header, qsizetype expectedBytes);
    // Rows alone, for a header that is known only when every row is written: no byte-order
    // mark and no header row.
    explicit CsvWriter(qsizetype expectedBytes);

    // Writes a row; returns where it starts in the bytes.
    qsizetype WriteRow(const QStringList &fields);
    QByteArray &Bytes() { return bytes_; }
    QByteArray Take() { return std::move(bytes_); }

private:
    QString row_; // the row being written, its buffer kept from row to row
    QByteArray bytes_;
};

// The header row as CsvWriter writes it, after the byte-order mark.
QByteArray CsvHeaderBytes(const QStringList &header);

// Where each of a written row's fields ends (the offset of the comma after it, or of the
// row's CR LF for the last), for the fields numbered in ascending order in fields.
std::vector<qsizetype> CsvFieldEnds(QByteArrayView row, const std::vector<int> &fields);

// Reads a CSV file's rows one at a time, straight from its bytes, so that a large file
// costs no more memory than the fields taken from it. The text is UTF-8, with or without
// a byte-order mark, or UTF-16 after its mark; bytes that are not UTF-8 are Windows-1252,
// the code page of Outlook's exports on Western systems.
//
// Rows end with CR LF, LF or CR; empty lines are skipped. A quote in the middle of an
// unquoted field, or after a quoted field's closing quote, is taken as it stands, as
// spreadsheet programs do. A file with a control character that no text file holds is
// not read at all; reading stops with an error at a quoted field that never ends, and at a
// row or a field far longer than any contacts file has.
class CsvReader
{
public:
    // The bytes must outlive the reader. Fields are separated by the separator, which
    // spreadsheet programs choose by the system's language: a comma, a semicolon where the
    // comma is the decimal sign, a tab in their "Unicode text".
    explicit CsvReader(QByteArrayView bytes, char separator = ',');

    // The next row's fields; false at the end of the file or at an error.
    bool ReadRow(QStringList &row);
    // Why reading stopped before the end, in a sentence; empty when it did not.
    const QString &Error() const { return error_; }

private:
    QString Decode(QByteArrayView field) const;
    bool FailAtLongField();

    QByteArray converted_; // UTF-16 input, as UTF-8
    QByteArrayView bytes_;
    qsizetype position_ = 0;
    qsizetype line_ = 1;
    bool utf8_ = true;
    QString error_;
    char separator_ = ',';
};

// The separator of the file's fields, as its first row shows it: the comma, semicolon or tab
// that it holds most often outside quotes; the comma when it holds none.
char CsvSeparatorOf(QByteArrayView bytes);

// The separator's name, for messages: "commas", "semicolons" or "tabs".
QString CsvSeparatorName(char separator);
