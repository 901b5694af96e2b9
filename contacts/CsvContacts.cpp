#include "contacts/CsvContacts.h"

#include "contacts/CsvContactFields.h"
#include "contacts/CsvFlavours.h"
#include "contacts/CsvTable.h"
#include "book/PhoneBookStore.h" // MaxEntries

#include <QLocale>

namespace {

QString HeaderNotKnown()
{
    return QStringLiteral("The file is not a contacts file from Google Contacts or Outlook: its first row "
                          "should name the columns, such as \"First Name\", \"Last Name\", \"E-mail 1 - Value\" "
                          "and \"Phone 1 - Value\" (Google CSV) or \"First Name\", \"Last Name\", "
                          "\"E-mail Address\" and \"Mobile Phone\" (Outlook CSV, in English).");
}

CsvContacts Refused(const QString &error)
{
    return {{}, error};
}

} // namespace

QByteArray WriteCsvContacts(const std::vector<Contact> &contacts, CsvFlavour flavour)
{
    return flavour == CsvFlavour::Google ? WriteGoogleCsv(contacts) : WriteOutlookCsv(contacts);
}

CsvContacts ReadCsvContacts(QByteArrayView bytes)
{
    CsvReader reader(bytes);
    QStringList header;
    if (!reader.ReadRow(header)) {
        return Refused(reader.Error().isEmpty()
                           ? QStringLiteral("The file is empty: it holds no header row and no contacts.")
                           : reader.Error());
    }
    for (QString &name : header)
        name = name.trimmed();
    CsvRowReader readContact;
    if (IsGoogleCsvHeader(header))
        readContact = GoogleCsvRowReader(header);
    else if (IsOutlookCsvHeader(header))
        readContact = OutlookCsvRowReader(header);
    else
        return Refused(HeaderNotKnown());

    CsvContacts read;
    QStringList row;
    while (reader.ReadRow(row)) {
        if (IsEmptyRow(row))
            continue;
        // A file with more could add nothing to any book; it is not read to its end.
        if (read.contacts.size() == std::size_t(MaxEntries)) {
            return Refused(QStringLiteral("The file holds more than %1 contacts, more than a phone book can hold.")
                               .arg(QLocale(QLocale::English).toString(MaxEntries)));
        }
        read.contacts.push_back(readContact(row));
    }
    if (!reader.Error().isEmpty())
        return Refused(reader.Error());
    return read;
}
