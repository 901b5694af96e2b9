/*
 * Reads and writes contacts as CSV. Writing hands each contact to the flavour's writer in turn and
 * takes the file from it at the end. Reading finds the separator unless given, reads the header
 * row, picks the Google or Outlook row reader by that header, and turns each non-empty row into a
 * contact. Any failure gives no contacts and one sentence saying why.
 */
#include "contacts/CsvContacts.h"

#include "contacts/CsvContactFields.h"
#include "contacts/CsvFlavours.h"
#include "contacts/CsvTable.h"
#include "book/PhoneBookStore.h" // MaxEntries

#include <QLocale>

namespace {

// Why a header is not one the readers know, from what it holds: the columns as read, and
// the separator they were read with, which the file itself chose.
QString HeaderNotKnown(const QStringList &header, char separator)
{
    // Only the first six column names are shown, each cut to 40 characters: a ten-column header
    // shows six names and "and 4 more".
    constexpr int Shown = 6;
    QStringList shown;
    for (const QString &column : header.mid(0, Shown))
        shown.append(u'"' + column.left(40) + u'"');
    if (header.size() > Shown)
        shown.append(QStringLiteral("and %1 more").arg(header.size() - Shown));
    // One column means the first row held none of the three separators.
    const QString found = header.size() == 1
                              ? QStringLiteral("Its first row holds one column, %1, with no comma, semicolon or tab "
                                               "between column names.")
                                    .arg(shown.first())
                              : QStringLiteral("Its first row names %1 columns separated by %2: %3.")
                                    .arg(header.size())
                                    .arg(CsvSeparatorName(separator), shown.join(QStringLiteral(", ")));
    return found
           + QStringLiteral(" These are not the columns that Google Contacts or Outlook write, such as \"First Name\", "
                            "\"Last Name\", \"E-mail 1 - Value\" and \"Phone 1 - Value\" (Google CSV) or \"First Name\", "
                            "\"E-mail Address\" and \"Mobile Phone\" (Outlook CSV; \"Vorname\", \"E-Mail-Adresse\" and "
                            "\"Mobiltelefon\" in German).");
}

CsvContacts Refused(const QString &error)
{
    return {{}, error};
}

} // namespace

std::unique_ptr<CsvContactsWriter> MakeCsvContactsWriter(CsvFlavour flavour, qsizetype expectedContacts)
{
    // Any flavour but Google gets the Outlook writer.
    return flavour == CsvFlavour::Google ? GoogleCsvWriter(expectedContacts) : OutlookCsvWriter(expectedContacts);
}

QByteArray WriteCsvContacts(const std::vector<Contact> &contacts, CsvFlavour flavour)
{
    const std::unique_ptr<CsvContactsWriter> writer = MakeCsvContactsWriter(flavour, qsizetype(contacts.size()));
    for (const Contact &contact : contacts)
        writer->append(contact);
    return writer->finish();
}

CsvContacts ReadCsvContacts(QByteArrayView bytes, char separator)
{
    // A zero separator means the header row chooses it.
    if (!separator)
        separator = CsvSeparatorOf(bytes);
    CsvReader reader(bytes, separator);
    QStringList header;
    // A false first row is either an empty file, with no reader error, or a reader error, whose
    // sentence is passed on.
    if (!reader.ReadRow(header)) {
        return Refused(reader.Error().isEmpty()
                           ? QStringLiteral("The file is empty: it holds no header row and no contacts.")
                           : reader.Error());
    }
    // Trimmed because the flavour checks compare exact column names.
    for (QString &name : header)
        name = name.trimmed();
    CsvRowReader readContact;
    // Google's header is tried first, so a header that both would take is read as Google's.
    if (IsGoogleCsvHeader(header))
        readContact = GoogleCsvRowReader(header);
    else if (IsOutlookCsvHeader(header))
        readContact = OutlookCsvRowReader(header);
    else
        return Refused(HeaderNotKnown(header, separator));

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
    // ReadRow also returns false at an error, so the loop's end alone does not mean the file was
    // whole; an error discards every row read before it.
    if (!reader.Error().isEmpty())
        return Refused(reader.Error());
    return read;
}
