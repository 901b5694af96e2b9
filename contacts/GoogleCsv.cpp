// Google Contacts' CSV: the header it writes now ("First Name", "E-mail 1 - Label") and
// the one it wrote before ("Given Name", "E-mail 1 - Type"). Repeated fields are numbered
// groups of columns ("Phone 2 - Label", "Phone 2 - Value"), and one cell may hold several
// values joined by " ::: ".

#include "contacts/CsvContactFields.h"
#include "contacts/CsvFlavours.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

// The columns before the numbered groups, as Google writes them.
const QStringList &LeadingColumns()
{
    static const QStringList columns = {
        QStringLiteral("First Name"),          QStringLiteral("Middle Name"),
        QStringLiteral("Last Name"),           QStringLiteral("Phonetic First Name"),
        QStringLiteral("Phonetic Middle Name"), QStringLiteral("Phonetic Last Name"),
        QStringLiteral("Name Prefix"),         QStringLiteral("Name Suffix"),
        QStringLiteral("Nickname"),            QStringLiteral("File As"),
        QStringLiteral("Organization Name"),   QStringLiteral("Organization Title"),
        QStringLiteral("Organization Department"), QStringLiteral("Birthday"),
        QStringLiteral("Notes"),               QStringLiteral("Photo"),
        QStringLiteral("Labels"),
    };
    return columns;
}
enum LeadingColumn { FirstName, MiddleName, LastName, FileAs = 9, Birthday = 13, Notes = 14 };

const QStringList &AddressParts()
{
    static const QStringList parts = {
        QStringLiteral("Label"),  QStringLiteral("Formatted"),   QStringLiteral("Street"),
        QStringLiteral("City"),   QStringLiteral("PO Box"),      QStringLiteral("Region"),
        QStringLiteral("Postal Code"), QStringLiteral("Country"), QStringLiteral("Extended Address"),
    };
    return parts;
}

QString PhoneLabel(const ContactPhone &phone)
{
    switch (phone.kind) {
    case ContactPhone::Kind::Home: return QStringLiteral("Home");
    case ContactPhone::Kind::Cell: return QStringLiteral("Mobile");
    case ContactPhone::Kind::Work: return QStringLiteral("Work");
    case ContactPhone::Kind::Pager: return QStringLiteral("Pager");
    case ContactPhone::Kind::Fax: return QStringLiteral("Home Fax");
    case ContactPhone::Kind::Other: break;
    }
    return phone.label.isEmpty() ? QStringLiteral("Other") : phone.label;
}

ContactPhone::Kind PhoneKind(const QString &label)
{
    const QString plain = PlainLabel(label).toLower();
    if (plain == u"home")
        return ContactPhone::Kind::Home;
    if (plain == u"mobile" || plain == u"cell")
        return ContactPhone::Kind::Cell;
    if (plain == u"work")
        return ContactPhone::Kind::Work;
    if (plain == u"pager" || plain == u"work pager")
        return ContactPhone::Kind::Pager;
    if (plain.endsWith(u"fax"))
        return ContactPhone::Kind::Fax;
    return ContactPhone::Kind::Other;
}

void AppendGroupColumns(QStringList &header, const QString &group, int count)
{
    for (int number = 1; number <= count; ++number) {
        header << QStringLiteral("%1 %2 - Label").arg(group).arg(number)
               << QStringLiteral("%1 %2 - Value").arg(group).arg(number);
    }
}

// A numbered group of columns in a header: "Phone 2 - Label", "Phone 2 - Value".
struct ColumnGroup
{
    QString name;   // "Phone"
    int number = 0; // 2
    int label = -1; // the "Label" column, "Type" in the older header
    int value = -1;
    std::map<QString, int> parts; // the address's columns, and any others, by part name
};

// Where each field of a contact stands in a header.
struct GoogleColumns
{
    int firstName = -1, middleName = -1, lastName = -1, fileAs = -1, birthday = -1, notes = -1;
    std::vector<int> fallbackColumns; // what names a contact that has no name parts
    std::vector<ColumnGroup> groups; // in the order of their first column
    std::vector<int> otherColumns;   // columns with no field of their own, kept by their label
};

// Columns that hold nothing a contact keeps: the link to Google's copy of the photo.
bool IsDroppedColumn(const QString &name)
{
    return name == u"Photo";
}

GoogleColumns FindColumns(const QStringList &header)
{
    static const QRegularExpression groupColumn(QStringLiteral("^(.+) (\\d+) - (.+)$"));
    GoogleColumns columns;
    std::map<std::pair<QString, int>, std::size_t> groupIndex;
    for (int column = 0; column < header.size(); ++column) {
        const QString &name = header[column];
        const QRegularExpressionMatch match = groupColumn.match(name);
        if (match.hasMatch()) {
            const auto key = std::make_pair(match.captured(1), match.captured(2).toInt());
            auto found = groupIndex.find(key);
            if (found == groupIndex.end()) {
                found = groupIndex.emplace(key, columns.groups.size()).first;
                columns.groups.push_back({key.first, key.second, -1, -1, {}});
            }
            ColumnGroup &group = columns.groups[found->second];
            const QString part = match.captured(3);
            if (part == u"Label" || part == u"Type")
                group.label = column;
            else if (part == u"Value")
                group.value = column;
            else
                group.parts[part] = column;
            continue;
        }
        if (name == u"First Name" || name == u"Given Name")
            columns.firstName = column;
        else if (name == u"Middle Name" || name == u"Additional Name")
            columns.middleName = column;
        else if (name == u"Last Name" || name == u"Family Name")
            columns.lastName = column;
        else if (name == u"File As")
            columns.fileAs = column;
        else if (name == u"Birthday")
            columns.birthday = column;
        else if (name == u"Notes")
            columns.notes = column;
        else if (name != u"Name" && !IsDroppedColumn(name)) // the older header's whole name
            columns.otherColumns.push_back(column);
    }
    for (const char *name : {"Name", "Nickname", "Organization Name"}) {
        const int column = int(header.indexOf(QLatin1String(name)));
        if (column >= 0)
            columns.fallbackColumns.push_back(column);
    }
    return columns;
}

// Google's own mark on every contact it holds, which means nothing elsewhere.
bool IsGoogleGroupOfAll(const QString &label)
{
    const QString plain = PlainLabel(label).toLower();
    return plain == u"mycontacts" || plain == u"my contacts";
}

QString KeptLabel(const QString &group, const QString &label)
{
    return label.isEmpty() ? group : QStringLiteral("%1 (%2)").arg(group, label);
}

// The address as lines: the street lines, then city, region and postal code, then country.
QString AddressLines(const QStringList &row, const ColumnGroup &group)
{
    auto part = [&](const char *name) {
        const auto found = group.parts.find(QString::fromLatin1(name));
        return found == group.parts.end() ? QString() : Cell(row, found->second);
    };
    const QString formatted = part("Formatted");
    if (!formatted.isEmpty())
        return formatted;
    QStringList lines;
    for (const QString &line : {part("Street"), part("Extended Address"), part("PO Box"),
                                QStringList({part("City"), part("Region"), part("Postal Code")}).join(u' ').simplified(),
                                part("Country")}) {
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(QLatin1String("\r\n"));
}

bool IsHomeAddress(const QStringList &row, const ColumnGroup &group)
{
    return PlainLabel(Cell(row, group.label)).compare(QLatin1String("Home"), Qt::CaseInsensitive) == 0;
}

bool HasAddress(const QStringList &row, const ColumnGroup &group)
{
    for (const auto &part : group.parts) {
        if (!Cell(row, part.second).isEmpty())
            return true;
    }
    return false;
}

// The address the book keeps: the first one labelled Home, else the first one.
const ColumnGroup *HomeAddress(const QStringList &row, const GoogleColumns &columns)
{
    const ColumnGroup *first = nullptr;
    for (const ColumnGroup &group : columns.groups) {
        if (group.name != u"Address" || !HasAddress(row, group))
            continue;
        if (IsHomeAddress(row, group))
            return &group;
        if (!first)
            first = &group;
    }
    return first;
}

// The home address fills the contact's address; its country and post office box, for
// which the book has no place, are kept by their column labels.
void SetHomeAddress(Contact &contact, const QStringList &row, const ColumnGroup &group, const QStringList &header)
{
    QStringList street;
    for (const auto &[part, column] : group.parts) {
        const QString value = Cell(row, column);
        if (value.isEmpty())
            continue;
        if (part == u"Street")
            street.prepend(value);
        else if (part == u"Extended Address")
            street.append(value);
        else if (part == u"City")
            contact.city = value;
        else if (part == u"Region")
            contact.region = value;
        else if (part == u"Postal Code")
            contact.postalCode = value;
        else if (part != u"Formatted")
            contact.others.emplace_back(header[column], value);
    }
    contact.street = street.join(QLatin1String("\r\n"));
    const bool hasParts = !contact.street.isEmpty() || !contact.city.isEmpty() || !contact.region.isEmpty()
        || !contact.postalCode.isEmpty();
    if (!hasParts) {
        const auto formatted = group.parts.find(QStringLiteral("Formatted"));
        if (formatted != group.parts.end())
            contact.street = Cell(row, formatted->second);
    }
}

Contact ReadRow(const QStringList &row, const QStringList &header, const GoogleColumns &columns)
{
    Contact contact;
    QStringList fallbacks;
    for (int column : columns.fallbackColumns)
        fallbacks.append(Cell(row, column));
    SetContactName(contact, JoinedName(Cell(row, columns.firstName), Cell(row, columns.middleName)),
                   Cell(row, columns.lastName), fallbacks);
    if (!Cell(row, columns.fileAs).isEmpty())
        contact.formattedName = Cell(row, columns.fileAs);

    const QString birthday = Cell(row, columns.birthday);
    if (const std::optional<QString> date = ReadCsvDate(birthday))
        contact.birthday = *date;
    else
        contact.others.emplace_back(header[columns.birthday], birthday);
    contact.notes = RawCell(row, columns.notes);

    for (int column : columns.otherColumns) {
        const QString value = Cell(row, column);
        const QString &label = header[column];
        if (value.isEmpty())
            continue;
        if (label == u"Labels" || label == u"Group Membership") {
            QStringList groups = SplitJoinedValues(value);
            groups.erase(std::remove_if(groups.begin(), groups.end(), IsGoogleGroupOfAll), groups.end());
            if (!groups.isEmpty())
                contact.others.emplace_back(label, groups.join(QLatin1String(", ")));
            continue;
        }
        contact.others.emplace_back(label, value);
    }

    const ColumnGroup *homeAddress = HomeAddress(row, columns);
    for (const ColumnGroup &group : columns.groups) {
        const QString label = PlainLabel(Cell(row, group.label));
        if (&group == homeAddress) {
            SetHomeAddress(contact, row, group, header);
            continue;
        }
        if (group.name == u"Address") {
            const QString lines = AddressLines(row, group);
            if (!lines.isEmpty())
                contact.others.emplace_back(KeptLabel(QStringLiteral("Address"), label), lines);
            continue;
        }
        const QStringList values = SplitJoinedValues(Cell(row, group.value));
        for (const QString &value : values) {
            if (group.name == u"Phone") {
                const ContactPhone::Kind kind = PhoneKind(label);
                contact.phones.push_back({kind, kind == ContactPhone::Kind::Other ? label : QString(), value});
            } else if (group.name == u"E-mail") {
                contact.emails.append(value);
            } else if (group.name == u"Event" && label.compare(QLatin1String("Anniversary"), Qt::CaseInsensitive) == 0
                       && contact.anniversary.isEmpty() && !ReadCsvDate(value).value_or(QString()).isEmpty()) {
                contact.anniversary = *ReadCsvDate(value);
            } else if (group.name == u"Custom Field") {
                contact.others.emplace_back(label.isEmpty() ? group.name : label, value);
            } else {
                contact.others.emplace_back(KeptLabel(group.name, label), value);
            }
        }
        // The group's other columns ("Organization 1 - Title") by their own labels.
        for (const auto &part : group.parts) {
            const QString value = Cell(row, part.second);
            if (!value.isEmpty())
                contact.others.emplace_back(header[part.second], value);
        }
    }
    KeepCellsBeyondHeader(contact, row, header.size());
    return contact;
}

} // namespace

QByteArray WriteGoogleCsv(const std::vector<Contact> &contacts)
{
    int emails = 1, phones = 1, events = 0, customFields = 0;
    for (const Contact &contact : contacts) {
        emails = std::max(emails, int(contact.emails.size()));
        phones = std::max(phones, int(contact.phones.size()));
        events = std::max(events, contact.anniversary.isEmpty() ? 0 : 1);
        customFields = std::max(customFields, int(contact.others.size()));
    }

    QStringList header = LeadingColumns();
    AppendGroupColumns(header, QStringLiteral("E-mail"), emails);
    AppendGroupColumns(header, QStringLiteral("Phone"), phones);
    for (const QString &part : AddressParts())
        header.append(QStringLiteral("Address 1 - ") + part);
    AppendGroupColumns(header, QStringLiteral("Event"), events);
    AppendGroupColumns(header, QStringLiteral("Custom Field"), customFields);

    CsvWriter writer(header, qsizetype(contacts.size()) * ExpectedRowBytes);
    QStringList row; // its buffer kept from row to row
    row.reserve(header.size());
    for (const Contact &contact : contacts) {
        row.clear();
        for (int column = 0; column < LeadingColumns().size(); ++column)
            row.append(QString());
        const WrittenName name = NameToWrite(contact);
        row[FirstName] = name.given;
        row[LastName] = name.family;
        // Google shows "First Last"; the book's own form of the name is kept beside it.
        const QString shown = name.given.isEmpty() || name.family.isEmpty()
            ? name.given + name.family
            : name.given + u' ' + name.family;
        if (contact.formattedName != shown)
            row[FileAs] = contact.formattedName;
        row[Birthday] = contact.birthday;
        row[Notes] = contact.notes;

        for (int i = 0; i < emails; ++i) {
            const bool has = i < contact.emails.size();
            row << (has ? QStringLiteral("Home") : QString()) << (has ? contact.emails[i] : QString());
        }
        for (int i = 0; i < phones; ++i) {
            const bool has = i < int(contact.phones.size());
            row << (has ? PhoneLabel(contact.phones[i]) : QString()) << (has ? NumberWithNote(contact.phones[i]) : QString());
        }
        const bool hasAddress = !contact.street.isEmpty() || !contact.city.isEmpty() || !contact.region.isEmpty()
            || !contact.postalCode.isEmpty();
        row << (hasAddress ? QStringLiteral("Home") : QString()) << QString() << contact.street << contact.city
            << QString() << contact.region << contact.postalCode << QString() << QString();
        if (events > 0) {
            const bool has = !contact.anniversary.isEmpty();
            row << (has ? QStringLiteral("Anniversary") : QString()) << contact.anniversary;
        }
        for (int i = 0; i < customFields; ++i) {
            if (i >= int(contact.others.size())) {
                row << QString() << QString();
                continue;
            }
            const auto &[label, value] = contact.others[i];
            row << (label.isEmpty() ? QStringLiteral("Other") : label) << value;
        }
        writer.WriteRow(row);
    }
    return writer.Take();
}

bool IsGoogleCsvHeader(const QStringList &header)
{
    static const QRegularExpression groupColumn(QStringLiteral("^(E-mail|Phone|Address) \\d+ - "));
    static const QSet<QString> ownColumns = {
        QStringLiteral("Given Name"),  QStringLiteral("Family Name"),         QStringLiteral("Additional Name"),
        QStringLiteral("Group Membership"), QStringLiteral("File As"),        QStringLiteral("Labels"),
        QStringLiteral("Phonetic First Name"), QStringLiteral("Phonetic Last Name"),
    };
    for (const QString &column : header) {
        const QString &name = column;
        if (ownColumns.contains(name) || groupColumn.match(name).hasMatch())
            return true;
    }
    return false;
}

CsvRowReader GoogleCsvRowReader(const QStringList &header)
{
    return [header, columns = FindColumns(header)](const QStringList &row) { return ReadRow(row, header, columns); };
}
