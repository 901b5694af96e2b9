#include "contacts/ContactTemplates.h"

#include "book/EntryTemplates.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// The lines of a text, whichever line break ends them; a break at the end starts no line.
void readLines(QStringView text, std::vector<QStringView> &lines)
{
    lines.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.push_back(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.sliced(start));
}

std::vector<QStringView> linesOf(QStringView text)
{
    std::vector<QStringView> lines;
    readLines(text, lines);
    return lines;
}

QString joined(const std::vector<QStringView> &lines, QStringView separator)
{
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += lines[i];
    }
    return text;
}

const QStringList &allCaptions()
{
    static const QStringList captions =
        EntryTemplates::PhoneCaptions + EntryTemplates::AddressCaptions + EntryTemplates::NotesCaptions;
    return captions;
}

// The caption that a line begins with, ignoring blanks before it and the case of its letters;
// null when it begins with none.
const QString *captionOf(QStringView line)
{
    qsizetype first = 0;
    while (first < line.size() && line[first].isSpace())
        ++first;
    // Most lines are values: only a letter that begins a caption can begin one.
    if (first == line.size() || !QStringView(u"ABCEFHNOPSWZ").contains(line[first].toUpper()))
        return nullptr;
    const QStringView start = line.sliced(first);
    for (const QString &caption : allCaptions()) {
        if (start.startsWith(caption, Qt::CaseInsensitive))
            return &caption;
    }
    return nullptr;
}

bool isBlank(QStringView line)
{
    return line.trimmed().isEmpty();
}

// A caption with the lines up to the next caption: views into the entry's text, the lines
// below it a range of the text's lines.
struct Section
{
    const QString *caption = nullptr; // null for the lines before the first caption
    QStringView line;                 // the caption's whole line
    QStringView onLine;               // what follows the caption on its line, trimmed
    size_t belowFirst = 0;
    size_t belowEnd = 0;
};

// Reads the sections of the three texts into a contact.
class EntryReader
{
public:
    explicit EntryReader(Contact &contact) : contact_(contact) {}

    void read(const QString &text)
    {
        readLines(text, lines_);
        sections_.assign(1, Section());
        for (size_t i = 0; i < lines_.size(); ++i) {
            const QStringView line = lines_[i];
            const QString *caption = captionOf(line);
            if (!caption) {
                sections_.back().belowEnd = i + 1;
                continue;
            }
            const QStringView rest = line.trimmed().sliced(caption->size()).trimmed();
            sections_.push_back({caption, line, rest, i + 1, i + 1});
        }
        for (Section &section : sections_)
            readSection(section);
    }

    void finish() { contact_.notes = std::move(notes_); }

private:
    void readSection(Section &section)
    {
        using namespace EntryTemplates;
        if (!section.caption || *section.caption == Other || *section.caption == Notes) {
            toNotes(section, true);
            return;
        }
        // The value: on the caption's line, or else the non-empty lines below it.
        std::vector<QStringView> &values = values_; // reused from section to section
        values.clear();
        if (!section.onLine.isEmpty()) {
            values.push_back(section.onLine);
        } else {
            for (size_t i = section.belowFirst; i < section.belowEnd; ++i) {
                if (!isBlank(lines_[i]))
                    values.push_back(lines_[i].trimmed());
            }
            section.belowEnd = section.belowFirst;
        }
        toNotes(section, false); // lines below a value on the caption's line
        if (values.empty())
            return;
        const QString &caption = *section.caption;
        using Kind = ContactPhone::Kind;
        const std::pair<const QString *, Kind> phoneKinds[] = {
            {&HomePhone, Kind::Home}, {&CellPhone, Kind::Cell}, {&WorkPhone, Kind::Work}, {&Pager, Kind::Pager}, {&Fax, Kind::Fax}};
        for (const auto &[phoneCaption, kind] : phoneKinds) {
            if (caption == *phoneCaption) {
                for (const QStringView number : std::as_const(values))
                    contact_.phones.push_back({kind, {}, number.toString()});
                return;
            }
        }
        if (caption == Email) {
            for (const QStringView email : std::as_const(values))
                contact_.emails.append(email.toString());
        } else if (caption == Address) {
            append(contact_.street, joined(values, LineBreak), LineBreak);
        } else if (caption == City) {
            append(contact_.city, joined(values, u" "), QStringLiteral(" "));
        } else if (caption == State) {
            append(contact_.region, joined(values, u" "), QStringLiteral(" "));
        } else if (caption == Zip) {
            append(contact_.postalCode, joined(values, u" "), QStringLiteral(" "));
        } else {
            QString &date = caption == BirthDay ? contact_.birthday : contact_.anniversary;
            const QString read = ReadDate(joined(values, u" "));
            if (date.isEmpty() && !read.isEmpty())
                date = read;
            else // a date that is no date, or a second one, is kept as written
                addNote(caption + u' ' + joined(values, LineBreak));
        }
    }

    static void append(QString &field, const QString &value, const QString &separator)
    {
        field += (field.isEmpty() ? QString() : separator) + value;
    }

    // Notes are lines joined by CR LF; an empty line among them counts as one.
    void addNote(QStringView line)
    {
        if (hasNotes_)
            notes_ += LineBreak;
        notes_ += line;
        hasNotes_ = true;
    }

    // Lines that no field takes, with their caption when it has something under it.
    void toNotes(Section &section, bool withCaption)
    {
        // Empty lines at either end of the section are dropped.
        while (section.belowEnd > section.belowFirst && isBlank(lines_[section.belowEnd - 1]))
            --section.belowEnd;
        while (section.belowFirst < section.belowEnd && isBlank(lines_[section.belowFirst]))
            ++section.belowFirst;
        if (withCaption && section.caption && (!section.onLine.isEmpty() || section.belowFirst < section.belowEnd))
            addNote(section.line.trimmed());
        for (size_t i = section.belowFirst; i < section.belowEnd; ++i)
            addNote(lines_[i]);
    }

    Contact &contact_;
    std::vector<QStringView> lines_; // of the text being read
    std::vector<Section> sections_;
    std::vector<QStringView> values_;
    QString notes_;
    bool hasNotes_ = false;
};

// The lines of a text with its line breaks made CR LF, as the editor writes them.
QString withEditorLineBreaks(const QString &text)
{
    return joined(linesOf(text), LineBreak);
}

// A caption and its values, as the user would type them into its template.
QString filled(const QString &caption, const QStringList &values)
{
    QStringList lines;
    for (const QString &value : values) {
        if (!value.trimmed().isEmpty())
            lines.append(withEditorLineBreaks(value));
    }
    if (lines.isEmpty())
        return caption;
    if (lines.size() == 1 && !lines.first().contains(LineBreak))
        return caption + u' ' + lines.first();
    return caption + LineBreak + lines.join(LineBreak);
}

QString filledTemplate(const std::vector<std::pair<QString, QStringList>> &captionValues)
{
    QString text;
    for (const auto &[caption, values] : captionValues)
        text += LineBreak + filled(caption, values) + LineBreak;
    return text;
}

QStringList numbersOf(const Contact &contact, ContactPhone::Kind kind)
{
    QStringList numbers;
    for (const ContactPhone &phone : contact.phones) {
        if (phone.kind == kind)
            numbers.append(phone.number);
    }
    return numbers;
}

QStringList nonEmpty(std::initializer_list<QString> values)
{
    QStringList list;
    for (const QString &value : values) {
        if (!value.trimmed().isEmpty())
            list.append(value);
    }
    return list;
}

QString nameOf(const Contact &contact)
{
    QString name = contact.formattedName.trimmed().isEmpty()
                       ? nonEmpty({contact.familyName.trimmed(), contact.givenName.trimmed()}).join(QStringLiteral(", "))
                       : contact.formattedName;
    // A name is one line: the editor's Name box turns a line break into a blank.
    return joined(linesOf(name), u" ");
}

} // namespace

Contact ContactFromEntry(const PhoneEntry &entry)
{
    Contact contact;
    contact.formattedName = entry.Name;
    const qsizetype comma = entry.Name.indexOf(u',');
    if (comma >= 0) {
        contact.familyName = entry.Name.left(comma).trimmed();
        contact.givenName = entry.Name.mid(comma + 1).trimmed();
    } else {
        contact.familyName = entry.Name;
    }
    EntryReader reader(contact);
    reader.read(entry.Phones);
    reader.read(entry.Address);
    reader.read(entry.Notes);
    reader.finish();
    contact.exact = entry;
    return contact;
}

bool IsBlankEntry(const PhoneEntry &entry)
{
    return entry.Name.trimmed().isEmpty() && IsBlankContact(ContactFromEntry(entry));
}

bool IsBlankContact(const Contact &contact)
{
    return contact.formattedName.trimmed().isEmpty() && contact.phones.empty() && contact.emails.isEmpty() && contact.street.isEmpty() && contact.city.isEmpty()
           && contact.region.isEmpty() && contact.postalCode.isEmpty() && contact.birthday.isEmpty()
           && contact.anniversary.isEmpty() && contact.notes.trimmed().isEmpty();
}

PhoneEntry EntryFromContact(const Contact &contact)
{
    if (contact.exact)
        return *contact.exact;
    using namespace EntryTemplates;
    using Kind = ContactPhone::Kind;
    QStringList others;
    for (const ContactPhone &phone : contact.phones) {
        if (phone.kind == Kind::Other && !phone.number.trimmed().isEmpty())
            others.append((phone.label.isEmpty() ? QStringLiteral("Phone") : phone.label) + QStringLiteral(": ") + phone.number);
    }
    for (const auto &[label, value] : contact.others) {
        if (!value.trimmed().isEmpty())
            others.append(label + QStringLiteral(": ") + value);
    }
    PhoneEntry entry;
    entry.Name = nameOf(contact);
    entry.Phones = filledTemplate({{HomePhone, numbersOf(contact, Kind::Home)},
                                   {CellPhone, numbersOf(contact, Kind::Cell)},
                                   {WorkPhone, numbersOf(contact, Kind::Work)},
                                   {Pager, numbersOf(contact, Kind::Pager)},
                                   {Fax, numbersOf(contact, Kind::Fax)}});
    entry.Address = filledTemplate({{Address, {contact.street}},
                                    {City, {contact.city}},
                                    {State, {contact.region}},
                                    {Zip, {contact.postalCode}},
                                    {Email, contact.emails}});
    entry.Notes = filledTemplate({{BirthDay, {contact.birthday}},
                                  {Anniversary, {contact.anniversary}},
                                  {Other, {others.join(LineBreak)}},
                                  {Notes, {contact.notes}}});
    return entry;
}

QString ReadDate(const QString &text)
{
    const QString date = text.trimmed();
    const auto asDate = [](int year, int month, int day) {
        if (year == 0) // no year: any day that some year has
            return QDate(2000, month, day).isValid() ? QStringLiteral("--%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'))
                                                     : QString();
        const QDate read(year, month, day);
        return read.isValid() ? read.toString(Qt::ISODate) : QString();
    };
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(T[0-9:.Z+-]*)?$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression monthFirst(QStringLiteral("^([A-Za-z]+)\\.? (\\d{1,2}),? (\\d{4})$"));
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2}) ([A-Za-z]+)\\.?,? (\\d{4})$"));
    // Each form is tried only when the text has its cheap marks, since most texts are no date.
    const auto isDigit = [&date](qsizetype at) { return at < date.size() && date[at] >= u'0' && date[at] <= u'9'; };
    const bool startsWithDigit = isDigit(0);
    const bool hasBlank = date.contains(u' ');
    QRegularExpressionMatch m;
    if (isDigit(0) && isDigit(1) && isDigit(2) && isDigit(3) && (m = iso.match(date)).hasMatch())
        return asDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (date.startsWith(QLatin1String("--")) && (m = noYear.match(date)).hasMatch())
        return asDate(0, m.captured(1).toInt(), m.captured(2).toInt());
    if (startsWithDigit && date.contains(u'/') && (m = us.match(date)).hasMatch())
        return asDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (startsWithDigit && isDigit(date.size() - 1) && (m = dotted.match(date)).hasMatch())
        return asDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const auto monthNumber = [](const QString &name) {
        const QLocale english(QLocale::English);
        for (int month = 1; month <= 12; ++month) {
            if (name.compare(english.monthName(month, QLocale::LongFormat), Qt::CaseInsensitive) == 0
                || name.compare(english.monthName(month, QLocale::ShortFormat), Qt::CaseInsensitive) == 0)
                return month;
        }
        return 0;
    };
    if (!startsWithDigit && hasBlank && (m = monthFirst.match(date)).hasMatch() && monthNumber(m.captured(1)))
        return asDate(m.captured(3).toInt(), monthNumber(m.captured(1)), m.captured(2).toInt());
    if (startsWithDigit && hasBlank && (m = dayFirst.match(date)).hasMatch() && monthNumber(m.captured(2)))
        return asDate(m.captured(3).toInt(), monthNumber(m.captured(2)), m.captured(1).toInt());
    return {};
}
