#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Comma-separated values as RFC 4180 has them: fields separated by commas, rows by CR LF,
// a field that holds a comma, a quote, a line break or edge blanks written between quotes
// with its quotes doubled.

struct CsvTable
{
    QStringList header;
    std::vector<QStringList> rows;
};

// The header and the rows, each row ended by CR LF. Line breaks inside a field are kept as
// they stand.
QString WriteCsvTable(const CsvTable &table);

struct CsvRows
{
    std::vector<QStringList> rows;
    QString error; // empty when the text was read to its end
};

// Reads the rows of the text. Rows end with CR LF, LF or CR; empty lines are skipped. A
// quote in the middle of an unquoted field, or after a quoted field's closing quote, is
// taken as it stands, as spreadsheet programs do. Stops with an error at a control
// character that no text file holds, at a quoted field that never ends, and after
// maxRows rows.
CsvRows ReadCsvRows(QStringView text, qsizetype maxRows);
