// Outlook's CSV, under its English header: one column per field ("Home Phone",
// "E-mail 2 Address"), so that a field has a fixed number of places.

#include "contacts/CsvContactFields.h"
#include "contacts/CsvFlavours.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>

namespace {

// Converts contacts to and from Outlook-style CSV, writing the fixed English header and reading
// headers named the English or the German way. On writing, OutlookCsvWriter hands each contact to
// Row, which fills one cell per Column. Whatever has no free cell goes into Notes as "caption:
// value" lines: extra phones, e-mail addresses after the third, dates without a year, and the
// contact's other fields. On reading, IsOutlookCsvHeader decides whether a header is Outlook's.
// OutlookCsvRowReader maps each header column once through FieldOf and returns a function that
// passes every row to ReadRow with that mapping. The order of Column must match the order of
// WrittenHeader, because captions are looked up by Column.
enum Column {
    FirstName, LastName, HomePhone, MobilePhone, BusinessPhone, Pager, HomeFax, OtherPhone,
    HomeStreet, HomeCity, HomeState, HomePostalCode, Email1, Email2, Email3, Birthday, Anniversary, Notes,
    ColumnCount
};

// The list is built once and its order follows Column, so WrittenHeader()[c] is the caption of
// column c; PhoneCaption and Row index it that way.
const QStringList &WrittenHeader()
{
    static const QStringList header = {
        QStringLiteral("First Name"),     QStringLiteral("Last Name"),
        QStringLiteral("Home Phone"),     QStringLiteral("Mobile Phone"),
        QStringLiteral("Business Phone"), QStringLiteral("Pager"),
        QStringLiteral("Home Fax"),       QStringLiteral("Other Phone"),
        QStringLiteral("Home Street"),    QStringLiteral("Home City"),
        QStringLiteral("Home State"),     QStringLiteral("Home Postal Code"),
        QStringLiteral("E-mail Address"), QStringLiteral("E-mail 2 Address"),
        QStringLiteral("E-mail 3 Address"), QStringLiteral("Birthday"),
        QStringLiteral("Anniversary"),    QStringLiteral("Notes"),
    };
    return header;
}

// Several phone kinds share a written column, since only one of each is written: Fax goes to "Home
// Fax", and Other goes to "Other Phone".
Column PhoneColumn(ContactPhone::Kind kind)
{
    switch (kind) {
    case ContactPhone::Kind::Home: return HomePhone;
    case ContactPhone::Kind::Cell: return MobilePhone;
    case ContactPhone::Kind::Work: return BusinessPhone;
    case ContactPhone::Kind::Pager: return Pager;
    case ContactPhone::Kind::Fax: return HomeFax;
    case ContactPhone::Kind::Other: break;
    }
    return OtherPhone;
}

// An Other phone with a label keeps that label as its caption, and an unlabelled one is captioned
// "Other Phone"; every other kind takes its column's caption, so a Cell phone becomes "Mobile
// Phone".
QString PhoneCaption(const ContactPhone &phone)
{
    if (phone.kind == ContactPhone::Kind::Other)
        return phone.label.isEmpty() ? WrittenHeader()[OtherPhone] : phone.label;
    return WrittenHeader()[PhoneColumn(phone.kind)];
}

// Outlook keeps no date without a year; such a date is written out in words in the notes.
QString DateInWords(const QString &monthAndDay)
{
    // mid(1) drops one dash of "--MM-DD" and the leap year 2000 is put in front, so "--02-29"
    // still parses: "--03-14" becomes "2000-03-14", which prints as "March 14". The year never
    // shows in the "MMMM d" pattern, and the C locale keeps the month name in English.
    const QDate date = QDate::fromString(QStringLiteral("2000") + monthAndDay.mid(1), Qt::ISODate);
    return QLocale::c().toString(date, QStringLiteral("MMMM d"));
}

bool IsDateWithoutYear(const QString &date)
{
    // A leading "--" marks a date with a month and day but no year, the form DateInWords takes
    // apart.
    return date.startsWith(QLatin1String("--"));
}

QStringList Row(const Contact &contact)
{
    // Every column starts as an empty string, so each one can be assigned by index, and columns
    // with no value are written as empty cells.
    QStringList row;
    row.reserve(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        row.append(QString());
    // What has no column of its own goes into the notes, one "caption: value" line each.
    QStringList noteLines;

    const WrittenName name = NameToWrite(contact);
    row[FirstName] = name.given;
    row[LastName] = name.family;

    for (const ContactPhone &phone : contact.phones) {
        // The first phone of a kind takes its own column, and a second one of the same kind takes
        // "Other Phone" if that is still free. Anything beyond those goes to the notes. With three
        // mobile numbers, the first fills "Mobile Phone", the second fills "Other Phone", and the
        // third becomes the note "Mobile Phone: <number>".
        const Column column = PhoneColumn(phone.kind);
        // A number of no kind with a name of its own keeps the name in the notes.
        const bool named = phone.kind == ContactPhone::Kind::Other && !phone.label.isEmpty()
            && phone.label != WrittenHeader()[OtherPhone];
        // An Other phone labelled exactly "Other Phone" does not count as named, so it can still
        // take the column.
        if (!named && row[column].isEmpty())
            row[column] = NumberWithNote(phone);
        else if (!named && row[OtherPhone].isEmpty())
            row[OtherPhone] = NumberWithNote(phone);
        else
            noteLines.append(PhoneCaption(phone) + QLatin1String(": ") + NumberWithNote(phone));
    }
    row[HomeStreet] = contact.street;
    row[HomeCity] = contact.city;
    row[HomeState] = contact.region;
    row[HomePostalCode] = contact.postalCode;
    // Email1 + i relies on Email1, Email2 and Email3 being consecutive in Column; from the fourth
    // address on, each one becomes an "E-mail: " note.
    for (qsizetype i = 0; i < contact.emails.size(); ++i) {
        if (i < 3)
            row[Email1 + i] = contact.emails[i];
        else
            noteLines.append(QLatin1String("E-mail: ") + contact.emails[i]);
    }
    // Birthday and Anniversary are handled the same way. A date without a year becomes a note
    // under the column's caption, such as "Birthday: March 14". Any other value, even an empty
    // one, goes into the column as stored.
    for (const auto &[column, date] : {std::make_pair(Birthday, contact.birthday),
                                       std::make_pair(Anniversary, contact.anniversary)}) {
        if (IsDateWithoutYear(date))
            noteLines.append(WrittenHeader()[column] + QLatin1String(": ") + DateInWords(date));
        else
            row[column] = date;
    }
    // An entry with an empty label is written as the bare value, without a caption.
    for (const auto &[label, value] : contact.others)
        noteLines.append(label.isEmpty() ? value : label + QLatin1String(": ") + value);

    // The contact's own notes come first and the overflow lines follow.
    row[Notes] = contact.notes;
    if (!noteLines.isEmpty()) {
        // A CRLF is added only when the notes are non-empty and don't already end with one. This
        // keeps the first overflow line from running on from the notes and avoids a blank line
        // between them.
        if (!row[Notes].isEmpty() && !row[Notes].endsWith(QLatin1String("\r\n")))
            row[Notes] += QLatin1String("\r\n");
        row[Notes] += noteLines.join(QLatin1String("\r\n"));
    }
    return row;
}

// What each column of an Outlook header holds for a contact.
enum class Field {
    // On reading, Dropped columns are ignored outright. Other columns are kept as label/value
    // pairs unless IsOutlookDefault matches them.
    FirstName, MiddleName, LastName, Phone, Street, City, Region, PostalCode, Email, Birthday, Anniversary,
    Notes, Dropped, Other
};

struct ColumnField
{
    Field field;
    // This is only read for Phone columns; a phone column with no kind of its own keeps Other, and
    // ReadRow then uses the column name as the phone's label.
    ContactPhone::Kind kind = ContactPhone::Kind::Other; // of a phone
};

ColumnField FieldOf(const QString &name)
{
    using Kind = ContactPhone::Kind;
    // The lookup is exact and case-sensitive. Several names can map to one field, such as "Home
    // Street", "Home Street 2" and "Home Street 3", which ReadRow then collects rather than
    // overwrites.
    static const QHash<QString, ColumnField> fields = {
        {QStringLiteral("First Name"), {Field::FirstName}},
        {QStringLiteral("Middle Name"), {Field::MiddleName}},
        {QStringLiteral("Last Name"), {Field::LastName}},
        {QStringLiteral("Home Phone"), {Field::Phone, Kind::Home}},
        {QStringLiteral("Home Phone 2"), {Field::Phone, Kind::Home}},
        {QStringLiteral("Mobile Phone"), {Field::Phone, Kind::Cell}},
        {QStringLiteral("Business Phone"), {Field::Phone, Kind::Work}},
        {QStringLiteral("Business Phone 2"), {Field::Phone, Kind::Work}},
        {QStringLiteral("Pager"), {Field::Phone, Kind::Pager}},
        {QStringLiteral("Home Fax"), {Field::Phone, Kind::Fax}},
        {QStringLiteral("Business Fax"), {Field::Phone, Kind::Fax}},
        {QStringLiteral("Other Fax"), {Field::Phone, Kind::Fax}},
        {QStringLiteral("Other Phone"), {Field::Phone}},
        {QStringLiteral("Primary Phone"), {Field::Phone}},
        {QStringLiteral("Company Main Phone"), {Field::Phone}},
        {QStringLiteral("Car Phone"), {Field::Phone}},
        {QStringLiteral("Callback"), {Field::Phone}},
        {QStringLiteral("Radio Phone"), {Field::Phone}},
        {QStringLiteral("ISDN"), {Field::Phone}},
        {QStringLiteral("Telex"), {Field::Phone}},
        {QStringLiteral("TTY/TDD Phone"), {Field::Phone}},
        {QStringLiteral("Assistant's Phone"), {Field::Phone}},
        {QStringLiteral("Home Street"), {Field::Street}},
        {QStringLiteral("Home Street 2"), {Field::Street}},
        {QStringLiteral("Home Street 3"), {Field::Street}},
        {QStringLiteral("Home City"), {Field::City}},
        {QStringLiteral("Home State"), {Field::Region}},
        {QStringLiteral("Home Postal Code"), {Field::PostalCode}},
        {QStringLiteral("E-mail Address"), {Field::Email}},
        {QStringLiteral("E-mail 2 Address"), {Field::Email}},
        {QStringLiteral("E-mail 3 Address"), {Field::Email}},
        {QStringLiteral("Birthday"), {Field::Birthday}},
        {QStringLiteral("Anniversary"), {Field::Anniversary}},
        {QStringLiteral("Notes"), {Field::Notes}},
        // Outlook's own bookkeeping: the kind and display form of each address, which
        // it makes from the address and the name, and the initials it makes from the name.
        {QStringLiteral("E-mail Type"), {Field::Dropped}},
        {QStringLiteral("E-mail Display Name"), {Field::Dropped}},
        {QStringLiteral("E-mail 2 Type"), {Field::Dropped}},
        {QStringLiteral("E-mail 2 Display Name"), {Field::Dropped}},
        {QStringLiteral("E-mail 3 Type"), {Field::Dropped}},
        {QStringLiteral("E-mail 3 Display Name"), {Field::Dropped}},
        {QStringLiteral("Initials"), {Field::Dropped}},
        // The same columns as a German Outlook names them in its export.
        {QStringLiteral("Vorname"), {Field::FirstName}},
        {QStringLiteral("Weitere Vornamen"), {Field::MiddleName}},
        {QStringLiteral("Nachname"), {Field::LastName}},
        {QStringLiteral("Telefon privat"), {Field::Phone, Kind::Home}},
        {QStringLiteral("Telefon privat 2"), {Field::Phone, Kind::Home}},
        {QStringLiteral("Telefon (privat)"), {Field::Phone, Kind::Home}},
        {QStringLiteral("Telefon (privat 2)"), {Field::Phone, Kind::Home}},
        {QStringLiteral("Mobiltelefon"), {Field::Phone, Kind::Cell}},
        {QStringLiteral("Telefon gesch\u00e4ftlich"), {Field::Phone, Kind::Work}},
        {QStringLiteral("Telefon gesch\u00e4ftlich 2"), {Field::Phone, Kind::Work}},
        {QStringLiteral("Fax privat"), {Field::Phone, Kind::Fax}},
        {QStringLiteral("Fax gesch\u00e4ftlich"), {Field::Phone, Kind::Fax}},
        {QStringLiteral("Weiteres Fax"), {Field::Phone, Kind::Fax}},
        {QStringLiteral("Weiteres Telefon"), {Field::Phone}},
        {QStringLiteral("Haupttelefon"), {Field::Phone}},
        {QStringLiteral("Telefon Firma"), {Field::Phone}},
        {QStringLiteral("Autotelefon"), {Field::Phone}},
        {QStringLiteral("R\u00fcckmeldung"), {Field::Phone}},
        {QStringLiteral("Mobiltelefon 2"), {Field::Phone}},
        {QStringLiteral("Telefon f\u00fcr H\u00f6rbehinderte"), {Field::Phone}},
        {QStringLiteral("Telefon Assistent"), {Field::Phone}},
        {QStringLiteral("Stra\u00dfe privat"), {Field::Street}},
        {QStringLiteral("Stra\u00dfe privat 2"), {Field::Street}},
        {QStringLiteral("Stra\u00dfe privat 3"), {Field::Street}},
        {QStringLiteral("Ort privat"), {Field::City}},
        {QStringLiteral("Bundesland/Kanton privat"), {Field::Region}},
        {QStringLiteral("Postleitzahl privat"), {Field::PostalCode}},
        {QStringLiteral("E-Mail-Adresse"), {Field::Email}},
        {QStringLiteral("E-Mail 2: Adresse"), {Field::Email}},
        {QStringLiteral("E-Mail 3: Adresse"), {Field::Email}},
        {QStringLiteral("Geburtstag"), {Field::Birthday}},
        {QStringLiteral("Jahrestag"), {Field::Anniversary}},
        {QStringLiteral("Notizen"), {Field::Notes}},
        {QStringLiteral("E-Mail-Typ"), {Field::Dropped}},
        {QStringLiteral("E-Mail: Angezeigter Name"), {Field::Dropped}},
        {QStringLiteral("E-Mail 2: Typ"), {Field::Dropped}},
        {QStringLiteral("E-Mail 2: Angezeigter Name"), {Field::Dropped}},
        {QStringLiteral("E-Mail 3: Typ"), {Field::Dropped}},
        {QStringLiteral("E-Mail 3: Angezeigter Name"), {Field::Dropped}},
        {QStringLiteral("Initialen"), {Field::Dropped}},
    };
    // Any name not in the table is Other, which ReadRow keeps under the column name.
    return fields.value(name, {Field::Other});
}

// Values Outlook writes into every contact it exports, which say nothing about it.
bool IsOutlookDefault(const QString &column, const QString &value)
{
    // Only these exact column/value pairs are skipped; "Gender" with "Male" is kept as an other
    // field.
    return (column == u"Gender" && value == u"Unspecified") || (column == u"Priority" && value == u"Normal")
        || (column == u"Sensitivity" && value == u"Normal") || (column == u"Private" && value == u"False")
        || (column == u"Geschlecht" && value == u"Keine Angabe") || (column == u"Priorit\u00e4t" && value == u"Normal")
        || (column == u"Vertraulichkeit" && value == u"Normal") || (column == u"Privat" && value == u"Aus");
}

// fields and header run in parallel, one entry per header column, and the loop goes by the header,
// so cells past its end are left to KeepCellsBeyondHeader.
Contact ReadRow(const QStringList &row, const QStringList &header, const std::vector<ColumnField> &fields,
                const std::vector<int> &fallbackColumns)
{
    Contact contact;
    QString first, middle, last;
    QStringList street;
    for (int column = 0; column < header.size(); ++column) {
        const QString value = fields[column].field == Field::Notes ? RawCell(row, column) : Cell(row, column);
        // A cell that is blank after trimming is skipped, so empty columns never add an empty
        // phone or overwrite a value set by an earlier column; the stored value is not trimmed.
        if (value.trimmed().isEmpty())
            continue;
        const QString &name = header[column];
        switch (fields[column].field) {
        // When two columns map to the same name field, such as "First Name" and "Vorname", the
        // later column wins.
        case Field::FirstName: first = value; break;
        case Field::MiddleName: middle = value; break;
        case Field::LastName: last = value; break;
        case Field::Phone:
            // Only phones of kind Other take the column name as label; a "Car Phone" cell becomes
            // an Other phone labelled "Car Phone", which Row writes back under that label.
            contact.phones.push_back(
                {fields[column].kind, fields[column].kind == ContactPhone::Kind::Other ? name : QString(), value});
            break;
        // Street lines are joined in header order after the loop.
        case Field::Street: street.append(value); break;
        case Field::City: contact.city = value; break;
        case Field::Region: contact.region = value; break;
        case Field::PostalCode: contact.postalCode = value; break;
        case Field::Email: contact.emails.append(value); break;
        case Field::Birthday:
        case Field::Anniversary: {
            const std::optional<QString> date = ReadCsvDate(value);
            // A date ReadCsvDate cannot read is kept under its column name rather than lost.
            if (!date)
                contact.others.emplace_back(name, value);
            else if (fields[column].field == Field::Birthday)
                contact.birthday = *date;
            else
                contact.anniversary = *date;
            break;
        }
        case Field::Notes: contact.notes = value; break;
        case Field::Dropped: break;
        case Field::Other:
            if (!IsOutlookDefault(name, value))
                contact.others.emplace_back(name, value);
            break;
        }
    }
    contact.street = street.join(QLatin1String("\r\n"));
    // Fallback cells are read even when blank, in the order their columns appear in the header.
    QStringList fallbacks;
    for (int column : fallbackColumns)
        fallbacks.append(Cell(row, column));
    // The middle name is joined onto the given name, since the contact's name has no separate
    // middle part here.
    SetContactName(contact, JoinedName(first, middle), last, fallbacks);
    KeepCellsBeyondHeader(contact, row, header.size());
    return contact;
}

} // namespace

std::unique_ptr<CsvContactsWriter> OutlookCsvWriter(qsizetype expectedContacts)
{
    // Outlook's columns are the same for every contact: each row goes out as it comes.
    class Writer final : public CsvContactsWriter
    {
    public:
        // The output buffer is sized from the expected contact count times ExpectedRowBytes, and
        // WrittenHeader goes out as the header row.
        explicit Writer(qsizetype expectedContacts) : rows_(WrittenHeader(), expectedContacts * ExpectedRowBytes) {}
        void append(const Contact &contact) override { rows_.WriteRow(Row(contact)); }
        QByteArray finish() override { return rows_.Take(); }

    private:
        CsvWriter rows_;
    };
    return std::make_unique<Writer>(expectedContacts);
}

// One column that only Outlook uses is enough to answer yes at once. Otherwise every column has to
// be known to FieldOf, Dropped ones included, and at least one has to be a first or last name. So
// "First Name, Last Name, Home Phone" passes, "First Name, Foo" fails, and an empty header fails
// for lack of a name.
bool IsOutlookCsvHeader(const QStringList &header)
{
    // Columns no other contacts program writes under these names.
    static const QSet<QString> ownColumns = {
        QStringLiteral("E-mail Address"), QStringLiteral("E-mail Display Name"), QStringLiteral("Mobile Phone"),
        QStringLiteral("Business Phone"), QStringLiteral("Home Street"),        QStringLiteral("Home Postal Code"),
        QStringLiteral("Business Street"), QStringLiteral("Home Fax"),          QStringLiteral("Business Fax"),
        QStringLiteral("E-Mail-Adresse"),  QStringLiteral("E-Mail: Angezeigter Name"), QStringLiteral("Mobiltelefon"),
        QStringLiteral("Telefon gesch\u00e4ftlich"), QStringLiteral("Stra\u00dfe privat"), QStringLiteral("Postleitzahl privat"),
    };
    bool everyColumnKnown = true;
    bool hasName = false;
    for (const QString &column : header) {
        const QString &name = column;
        if (ownColumns.contains(name))
            return true;
        const Field field = FieldOf(name).field;
        everyColumnKnown = everyColumnKnown && field != Field::Other;
        hasName = hasName || field == Field::FirstName || field == Field::LastName;
    }
    // A header of Outlook's columns alone, such as "First Name", "Last Name", "Home Phone".
    return everyColumnKnown && hasName;
}

// FieldOf runs once per column here instead of once per row. The lambda captures the header,
// fields and fallbackColumns by value, so the reader still works after the caller's header is
// gone.
CsvRowReader OutlookCsvRowReader(const QStringList &header)
{
    std::vector<ColumnField> fields;
    std::vector<int> fallbackColumns;
    for (int column = 0; column < header.size(); ++column) {
        const QString &name = header[column];
        fields.push_back(FieldOf(name));
        // Nickname, Company and Firma columns are kept as fallbacks that SetContactName can use
        // when a row has no first or last name.
        if (name == u"Nickname" || name == u"Company" || name == u"Firma")
            fallbackColumns.push_back(column);
    }
    return [header, fields, fallbackColumns](const QStringList &row) {
        return ReadRow(row, header, fields, fallbackColumns);
    };
}
