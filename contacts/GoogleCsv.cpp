// Google Contacts' CSV: the header it writes now ("First Name", "E-mail 1 - Label") and
// the one it wrote before ("Given Name", "E-mail 1 - Type"). Repeated fields are numbered
// groups of columns ("Phone 2 - Label", "Phone 2 - Value"), and one cell may hold several
// values joined by " ::: ".

#include "contacts/CsvContactFields.h"
#include "contacts/CsvFlavours.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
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

std::unique_ptr<CsvContactsWriter> GoogleCsvWriter(qsizetype expectedContacts)
{
    // Google's header has as many numbered groups as the contact with the most of each has,
    // which is known only at the end. Each row is written with its own groups alone, where
    // they end noted, and the rows are widened to the header's groups in place at the end:
    // the file costs its own bytes and a few numbers a row.
    class Writer final : public CsvContactsWriter
    {
    public:
        explicit Writer(qsizetype expectedContacts) : rows_(expectedContacts * ExpectedRowBytes)
        {
            marks_.reserve(size_t(expectedContacts));
        }

        void append(const Contact &contact) override
        {
            row_.clear();
            for (int column = 0; column < LeadingColumns().size(); ++column)
                row_.append(QString());
            const WrittenName name = NameToWrite(contact);
            row_[FirstName] = name.given;
            row_[LastName] = name.family;
            // Google shows "First Last"; the book's own form of the name is kept beside it.
            const QString shown = name.given.isEmpty() || name.family.isEmpty() ? name.given + name.family
                                                                                : name.given + u' ' + name.family;
            if (contact.formattedName != shown)
                row_[FileAs] = contact.formattedName;
            row_[Birthday] = contact.birthday;
            row_[Notes] = contact.notes;

            for (const QString &email : contact.emails)
                row_ << QStringLiteral("Home") << email;
            for (const ContactPhone &phone : contact.phones)
                row_ << PhoneLabel(phone) << NumberWithNote(phone);
            const bool hasAddress = !contact.street.isEmpty() || !contact.city.isEmpty() || !contact.region.isEmpty()
                || !contact.postalCode.isEmpty();
            row_ << (hasAddress ? QStringLiteral("Home") : QString()) << QString() << contact.street << contact.city
                 << QString() << contact.region << contact.postalCode << QString() << QString();
            const int events = contact.anniversary.isEmpty() ? 0 : 1;
            if (events > 0)
                row_ << QStringLiteral("Anniversary") << contact.anniversary;
            for (const auto &[label, value] : contact.others)
                row_ << (label.isEmpty() ? QStringLiteral("Other") : label) << value;

            RowMarks marks;
            marks.counts = {int(contact.emails.size()), int(contact.phones.size()), events, int(contact.others.size())};
            const int afterEmails = int(LeadingColumns().size()) + 2 * marks.counts[Emails] - 1;
            const int afterPhones = afterEmails + 2 * marks.counts[Phones];
            const int afterEvents = afterPhones + int(AddressParts().size()) + 2 * events;
            const std::vector<int> groupEnds = {afterEmails, afterPhones, afterEvents, afterEvents + 2 * marks.counts[CustomFields]};
            marks.start = rows_.WriteRow(row_);
            const std::vector<qsizetype> ends = CsvFieldEnds(QByteArrayView(rows_.Bytes()).sliced(marks.start), groupEnds);
            for (int group = 0; group < GroupCount; ++group) {
                marks.ends[group] = marks.start + ends[group];
                most_[group] = std::max(most_[group], marks.counts[group]);
            }
            marks_.push_back(marks);
        }

        QByteArray finish() override
        {
            QStringList header = LeadingColumns();
            AppendGroupColumns(header, QStringLiteral("E-mail"), most_[Emails]);
            AppendGroupColumns(header, QStringLiteral("Phone"), most_[Phones]);
            for (const QString &part : AddressParts())
                header.append(QStringLiteral("Address 1 - ") + part);
            AppendGroupColumns(header, QStringLiteral("Event"), most_[Events]);
            AppendGroupColumns(header, QStringLiteral("Custom Field"), most_[CustomFields]);
            const QByteArray head = CsvHeaderBytes(header);

            // A missing pair of a group is two empty fields, ",," after the row's own pairs.
            QByteArray &bytes = rows_.Bytes();
            qsizetype to = head.size() + bytes.size();
            for (const RowMarks &marks : marks_) {
                for (int group = 0; group < GroupCount; ++group)
                    to += 2 * (most_[group] - marks.counts[group]);
            }
            qsizetype from = bytes.size();
            bytes.resize(to);
            char *data = bytes.data();
            // From the last row back, so that every piece moves to a place at or after its own.
            for (auto marks = marks_.rbegin(); marks != marks_.rend(); ++marks) {
                for (int group = GroupCount - 1; group >= 0; --group) {
                    to -= from - marks->ends[group];
                    std::memmove(data + to, data + marks->ends[group], size_t(from - marks->ends[group]));
                    const qsizetype padding = 2 * (most_[group] - marks->counts[group]);
                    to -= padding;
                    std::memset(data + to, ',', size_t(padding));
                    from = marks->ends[group];
                }
                to -= from - marks->start;
                std::memmove(data + to, data + marks->start, size_t(from - marks->start));
                from = marks->start;
            }
            Q_ASSERT(to == head.size() && from == 0);
            std::memcpy(data, head.constData(), size_t(head.size()));
            marks_ = {};
            return rows_.Take();
        }

    private:
        enum Group { Emails, Phones, Events, CustomFields, GroupCount };
        struct RowMarks
        {
            qsizetype start = 0;
            std::array<qsizetype, GroupCount> ends{}; // where each group's last field ends
            std::array<int, GroupCount> counts{};     // the pairs of each group the row holds
        };

        CsvWriter rows_;
        QStringList row_; // its buffer kept from row to row
        std::vector<RowMarks> marks_;
        // The most pairs of each group in a row; the header has at least one e-mail and one phone.
        std::array<int, GroupCount> most_{1, 1, 0, 0};
    };
    return std::make_unique<Writer>(expectedContacts);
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
