#pragma once

#include "book/Contact.h"
#include "book/CsvTable.h"

#include <QStringList>

#include <vector>

// Each contacts program's columns: the table it reads, whether a header row is its own,
// and the contacts in the rows of a table whose first row is that header.

CsvTable GoogleCsvTable(const std::vector<Contact> &contacts);
bool IsGoogleCsvHeader(const QStringList &header);
std::vector<Contact> ReadGoogleCsvRows(const std::vector<QStringList> &table);

CsvTable OutlookCsvTable(const std::vector<Contact> &contacts);
bool IsOutlookCsvHeader(const QStringList &header);
std::vector<Contact> ReadOutlookCsvRows(const std::vector<QStringList> &table);
