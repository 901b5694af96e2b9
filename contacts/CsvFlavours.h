#pragma once

#include "contacts/Contact.h"
#include "contacts/CsvContacts.h"
#include "contacts/CsvTable.h"

#include <QStringList>

#include <functional>
#include <vector>

// Each contacts program's columns: the file it reads, whether a header row is its own,
// and the contact in each row under that header. The header's names come without edge blanks.

using CsvRowReader = std::function<Contact(const QStringList &row)>;

std::unique_ptr<CsvContactsWriter> GoogleCsvWriter(qsizetype expectedContacts);
bool IsGoogleCsvHeader(const QStringList &header);
CsvRowReader GoogleCsvRowReader(const QStringList &header);

std::unique_ptr<CsvContactsWriter> OutlookCsvWriter(qsizetype expectedContacts);
bool IsOutlookCsvHeader(const QStringList &header);
CsvRowReader OutlookCsvRowReader(const QStringList &header);
