#pragma once

#include "contacts/Contact.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

// Contacts as Google Contacts and Outlook exchange them: comma-separated values, one
// contact a row under a header row that names the columns.

enum class CsvFlavour { Google, Outlook };

// Writes contacts one at a time under the flavour's header: quoted where a field needs it,
// CR LF between rows and inside fields, UTF-8 with a byte-order mark (Outlook and
// spreadsheet programs read a file without one in the system's code page). An export of
// the whole book costs its output, never a list of its contacts.
class CsvContactsWriter
{
public:
    virtual ~CsvContactsWriter() = default;
    virtual void append(const Contact &contact) = 0;
    // The file, header first; the writer is spent.
    virtual QByteArray finish() = 0;
};

// expectedContacts sizes the buffer taken at once; more may be appended.
std::unique_ptr<CsvContactsWriter> MakeCsvContactsWriter(CsvFlavour flavour, qsizetype expectedContacts);

QByteArray WriteCsvContacts(const std::vector<Contact> &contacts, CsvFlavour flavour);

// What a CSV file holds: its contacts, or, when it is not a contacts file either program
// writes, no contacts and a sentence that says why.
struct CsvContacts
{
    std::vector<Contact> contacts;
    QString error;
};

// Reads Google's CSV (the current header and the older one) and Outlook's, told apart by
// their header rows. A file that is not UTF-8 is read as Windows-1252. The separator is
// found from the header row, unless given (a piece of a file, whose separator the whole
// file's header row has shown).
CsvContacts ReadCsvContacts(QByteArrayView bytes, char separator = 0);
