/*
 * Converts between a phone book entry, whose Phones, Address and Notes are free texts laid out as
 * captioned templates, and a Contact with a field for each kind of value. ContactFromEntry splits
 * each text into sections at lines that begin with a known caption; EntryReader sends each
 * section's value to a contact field and keeps whatever no field takes as notes, which it joins
 * only when finish() is called after all three texts are read. EntryFromContact writes the fields
 * back under their captions into the same three templates, unless the contact still carries the
 * exact entry it was read from. ReadDate turns written dates into ISO form for the birthday and
 * anniversary.
 */
#include "book/ContactTemplates.h"

#include "book/EntryTemplates.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// The lines of a text, whichever line break ends them; a break at the end starts no line.
QStringList linesOf(const QString &text)
{
    // Lone CR, lone LF and CR LF each end a line: "a\r\nb\n" gives ["a", "b"], "a\n\nb" gives
    // ["a", "", "b"], and an empty text gives no lines.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break; without skipping its LF, an empty line would follow every line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

const QStringList &allCaptions()
{
    // captionOf takes the first caption in this order that a line begins with, so the order
    // decides between captions that share a beginning.
    static const QStringList captions =
        EntryTemplates::PhoneCaptions + EntryTemplates::AddressCaptions + EntryTemplates::NotesCaptions;
    return captions;
}

// The caption that a line begins with, ignoring blanks before it and the case of its letters.
QString captionOf(const QString &line)
{
    qsizetype first = 0;
    while (first < line.size() && line[first].isSpace())
        ++first;
    // Most lines are values: only a letter that begins a caption can begin one.
    if (first == line.size() || !QStringLiteral("ABCEFHNOPSWZ").contains(line[first].toUpper()))
        return {};
    const QStringView start = QStringView(line).sliced(first);
    for (const QString &caption : allCaptions()) {
        if (start.startsWith(caption, Qt::CaseInsensitive))
            return caption;
    }
    return {};
}

void dropEmptyEnds(QStringList &lines)
{
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
}

// A caption with the lines up to the next caption.
struct Section
{
    QString caption;  // empty for the lines before the first caption
    QString line;     // the caption's whole line
    QString onLine;   // what follows the caption on its line, trimmed
    QStringList below;
};

std::vector<Section> sectionsOf(const QString &text)
{
    // The first section, with no caption, is always there, so even an empty text gives one
    // section.
    std::vector<Section> sections(1);
    for (const QString &line : linesOf(text)) {
        const QString caption = captionOf(line);
        if (caption.isEmpty()) {
            sections.back().below.append(line);
            continue;
        }
        // The caption matched at the line's first non-blank character, so cutting its length from
        // the trimmed line leaves what follows it.
        const QString rest = line.trimmed().mid(caption.size()).trimmed();
        sections.push_back({caption, line, rest, {}});
    }
    return sections;
}

// Reads the sections of the three texts into a contact.
class EntryReader
{
public:
    explicit EntryReader(Contact &contact) : contact_(contact) {}

    // Each text is split on its own, so a caption's lines never run on into the next text; the
    // contact's fields and notes_ gather across calls.
    void read(const QString &text)
    {
        for (Section &section : sectionsOf(text))
            readSection(section);
    }

    // Must follow the last read(); until then the notes exist only in notes_.
    void finish() { contact_.notes = notes_.join(LineBreak); }

private:
    void readSection(Section &section)
    {
        using namespace EntryTemplates;
        // Lines before any caption and the Other and Notes sections go to the notes whole, their
        // caption line kept when it has anything with it.
        if (section.caption.isEmpty() || section.caption == Other || section.caption == Notes) {
            toNotes(section, true);
            return;
        }
        // The value: on the caption's line, or else the non-empty lines below it.
        QStringList values;
        // With a value on the caption's line, the lines below stay in the section and go to the
        // notes; otherwise every non-empty line below is a value and nothing is left for the
        // notes.
        if (!section.onLine.isEmpty()) {
            values.append(section.onLine);
        } else {
            for (const QString &line : std::as_const(section.below)) {
                if (!line.trimmed().isEmpty())
                    values.append(line.trimmed());
            }
            section.below.clear();
        }
        toNotes(section, false); // lines below a value on the caption's line
        if (values.isEmpty())
            return;
        const QString &caption = section.caption;
        using Kind = ContactPhone::Kind;
        // Each value of a phone caption becomes a phone of its own with no label: two lines under
        // one caption give two numbers of that kind.
        const std::pair<const QString *, Kind> phoneKinds[] = {
            {&HomePhone, Kind::Home}, {&CellPhone, Kind::Cell}, {&WorkPhone, Kind::Work}, {&Pager, Kind::Pager}, {&Fax, Kind::Fax}};
        for (const auto &[phoneCaption, kind] : phoneKinds) {
            if (caption == *phoneCaption) {
                for (const QString &number : std::as_const(values))
                    contact_.phones.push_back({kind, {}, number});
                return;
            }
        }
        if (caption == Email) {
            contact_.emails += values;
        } else if (caption == Address) {
            // A second Address section adds its lines after a line break; City, State and Zip
            // values are joined with blanks instead.
            append(contact_.street, values.join(LineBreak), LineBreak);
        } else if (caption == City) {
            append(contact_.city, values.join(u' '), QStringLiteral(" "));
        } else if (caption == State) {
            append(contact_.region, values.join(u' '), QStringLiteral(" "));
        } else if (caption == Zip) {
            append(contact_.postalCode, values.join(u' '), QStringLiteral(" "));
        } else {
            // Any caption not matched above is read as a date: into birthday for BirthDay, into
            // anniversary for any other.
            QString &date = caption == BirthDay ? contact_.birthday : contact_.anniversary;
            const QString read = ReadDate(values.join(u' '));
            // Only the first readable date is kept in the field; a later one, or text that
            // ReadDate cannot read, goes to the notes with its caption.
            if (date.isEmpty() && !read.isEmpty())
                date = read;
            else // a date that is no date, or a second one, is kept as written
                notes_.append(caption + u' ' + values.join(LineBreak));
        }
    }

    static void append(QString &field, const QString &value, const QString &separator)
    {
        field += (field.isEmpty() ? QString() : separator) + value;
    }

    // Lines that no field takes, with their caption when it has something under it.
    void toNotes(Section &section, bool withCaption)
    {
        // Blank lines at both ends are dropped, and a caption alone, as in an untouched template,
        // adds nothing to the notes.
        dropEmptyEnds(section.below);
        if (withCaption && !section.caption.isEmpty() && (!section.onLine.isEmpty() || !section.below.isEmpty()))
            notes_.append(section.line.trimmed());
        notes_ += section.below;
    }

    Contact &contact_;
    QStringList notes_;
};

// The lines of a text with its line breaks made CR LF, as the editor writes them.
QString withEditorLineBreaks(const QString &text)
{
    // The text is split by linesOf and joined with CR LF, so any trailing break is dropped.
    return linesOf(text).join(LineBreak);
}

// A caption and its values, as the user would type them into its template.
QString filled(const QString &caption, const QStringList &values)
{
    // Blank values are left out. With none the caption stands alone, as in the empty template; one
    // single-line value follows on the caption's line ("City Springfield"); otherwise each value
    // goes on the lines below.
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
    // A blank formatted name is made up as "Family, Given", leaving out either part when it is
    // blank: family "Smith" with no given name gives "Smith".
    QString name = contact.formattedName.trimmed().isEmpty()
                       ? nonEmpty({contact.familyName.trimmed(), contact.givenName.trimmed()}).join(QStringLiteral(", "))
                       : contact.formattedName;
    // A name is one line: the editor's Name box turns a line break into a blank.
    return linesOf(name).join(u' ');
}

} // namespace

Contact ContactFromEntry(const PhoneEntry &entry)
{
    Contact contact;
    contact.formattedName = entry.Name;
    // Split at the first comma: "Smith, Ann" gives family "Smith" and given "Ann"; without a comma
    // the whole name, untrimmed, is the family name.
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
    // Kept so that EntryFromContact gives back this entry unchanged; while exact is set, that
    // function ignores every other field of the contact.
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
        // Phones of the Other kind are written as "label: number", "Phone" when unlabelled, and
        // with contact.others go under the Other caption; read back, they land in the notes, not
        // in phones.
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
        // Checked against 2000, a leap year, so February 29 is accepted: "--0229" gives "--02-29".
        // The ISO pattern's year 0000 also arrives here as year 0.
        if (year == 0) // no year: any day that some year has
            return QDate(2000, month, day).isValid() ? QStringLiteral("--%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'))
                                                     : QString();
        const QDate read(year, month, day);
        return read.isValid() ? read.toString(Qt::ISODate) : QString();
    };
    // Hyphens are optional and any time part is dropped: "19850304T1200" gives "1985-03-04".
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(T[0-9:.Z+-]*)?$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    // Slashes put the month first and dots the day first: "3/4/1985" and "4.3.1985" both give
    // "1985-03-04".
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    // English month names, long or short, in any case, with an optional dot, as in "Mar. 4, 1985"
    // or "4 March 1985"; a word that is no month gives an empty string, which callers take as no
    // date.
    static const QRegularExpression monthFirst(QStringLiteral("^([A-Za-z]+)\\.? (\\d{1,2}),? (\\d{4})$"));
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2}) ([A-Za-z]+)\\.?,? (\\d{4})$"));
    QRegularExpressionMatch m;
    if ((m = iso.match(date)).hasMatch())
        return asDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if ((m = noYear.match(date)).hasMatch())
        return asDate(0, m.captured(1).toInt(), m.captured(2).toInt());
    if ((m = us.match(date)).hasMatch())
        return asDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if ((m = dotted.match(date)).hasMatch())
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
    if ((m = monthFirst.match(date)).hasMatch() && monthNumber(m.captured(1)))
        return asDate(m.captured(3).toInt(), monthNumber(m.captured(1)), m.captured(2).toInt());
    if ((m = dayFirst.match(date)).hasMatch() && monthNumber(m.captured(2)))
        return asDate(m.captured(3).toInt(), monthNumber(m.captured(2)), m.captured(1).toInt());
    return {};
}
