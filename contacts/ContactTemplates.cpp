#include "contacts/ContactTemplates.h"

#include "book/EntryTemplates.h"
#include "contacts/ContactDates.h"

#include <QRegularExpression>
#include <QSet>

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

// The first letters of the captions, upper case: most lines are values, and only a line
// that begins with one of these can begin with a caption.
const QString &captionLetters()
{
    static const QString letters = [] {
        QString first;
        for (const QString &caption : allCaptions()) {
            if (!first.contains(caption[0].toUpper()))
                first += caption[0].toUpper();
        }
        return first;
    }();
    return letters;
}

// The caption that a line begins with, ignoring blanks before it and the case of its letters;
// null when it begins with none.
const QString *captionOf(QStringView line)
{
    qsizetype first = 0;
    while (first < line.size() && line[first].isSpace())
        ++first;
    if (first == line.size() || !captionLetters().contains(line[first].toUpper()))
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

// A value with the note in brackets that may follow it: "555-0101 (Ann)".
struct Noted
{
    QString value;
    QString note;
};

Noted withoutNote(QStringView text)
{
    text = text.trimmed();
    if (text.endsWith(u')')) {
        const qsizetype open = text.lastIndexOf(u'(');
        const QStringView note = open > 0 ? text.sliced(open + 1, text.size() - open - 2).trimmed() : QStringView();
        // An area code in brackets holds no letter: "(555) 010-0100" is no note.
        if (open > 0 && std::any_of(note.begin(), note.end(), [](QChar c) { return c.isLetter(); }))
            return {text.first(open).trimmed().toString(), note.toString()};
    }
    return {text.toString(), {}};
}

// Whether a text is a telephone number: digits with the marks numbers are written with, an
// extension at most after them. "--06-15" is a date of no year, as vCard writes one.
bool isNumber(const QString &text)
{
    if (text.startsWith(QStringLiteral("--")))
        return false;
    int digits = 0;
    bool plain = true; // digits and marks alone, the common case, which needs no pattern
    for (const QChar c : text) {
        if (c.isDigit())
            ++digits;
        else if (c != u' ' && c != u'(' && c != u')' && c != u'.' && c != u'/' && c != u'-' && c != u'+')
            plain = false;
    }
    if (digits < 3)
        return false;
    if (plain)
        return !text.sliced(1).contains(u'+');
    static const QRegularExpression number(
        QStringLiteral("^\\+?[0-9 ()./\\-]*[0-9][0-9 ()./\\-]*(?:\\s*(?:x|ext\\.?|extension)\\s*[0-9]+)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return number.match(text).hasMatch();
}

bool isEmailAddress(const QString &text)
{
    return text.contains(u'@') && !text.contains(u' ') && !text.startsWith(u'@') && !text.endsWith(u'@');
}

// The values of a line that holds several, apart by commas, semicolons or " / ", when each
// one is what isValue takes; otherwise the line is one value.
// A comma in a number is a pause, so between numbers it takes a blank after it.
const QRegularExpression &numberSeparator()
{
    static const QRegularExpression separator(QStringLiteral("\\s*[,;]\\s+|\\s*;|\\s+/\\s+"));
    return separator;
}

std::vector<Noted> valuesOf(QStringView line, bool (*isValue)(const QString &))
{
    static const QRegularExpression emailSeparator(QStringLiteral("\\s*[,;]\\s*|\\s+/\\s+"));
    std::vector<Noted> values;
    if (!line.contains(u',') && !line.contains(u';') && !line.contains(u'/'))
        return {withoutNote(line)};
    for (const QString &part : line.toString().split(isValue == isEmailAddress ? emailSeparator : numberSeparator(), Qt::SkipEmptyParts)) {
        values.push_back(withoutNote(part));
        if (!isValue(values.back().value))
            return {withoutNote(line)};
    }
    return values;
}

// A number that another address book holds with more after it, as "555-0101, 2" or
// "555-0101, ext 5": a number first, and a digit in every piece after it. "1970, Paris"
// is no number.
bool isNumberWithAdditions(const QString &text)
{
    const QStringList pieces = text.split(numberSeparator(), Qt::SkipEmptyParts);
    return pieces.size() > 1 && isNumber(pieces.front())
           && std::all_of(pieces.begin() + 1, pieces.end(), [](const QString &piece) {
                  return std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); });
              });
}

// "Label: value", as the import writes a field under "Other:".
struct Labelled
{
    QString label;
    QString value;
};

std::optional<Labelled> labelled(QStringView line)
{
    line = line.trimmed();
    const qsizetype colon = line.indexOf(QLatin1String(": "));
    if (colon <= 0 || colon > 60)
        return std::nullopt;
    return Labelled{line.first(colon).trimmed().toString(), line.sliced(colon + 2).trimmed().toString()};
}

// The name the import gives a number of no kind and no label of its own.
const QString PlainPhone = QStringLiteral("Phone");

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

enum class TextKind { Phones, Address, Notes };

// Reads the sections of the three texts into a contact.
class EntryReader
{
public:
    explicit EntryReader(Contact &contact) : contact_(contact) {}

    void read(const QString &text, TextKind kind)
    {
        readLines(text, lines_);
        sections_.assign(1, Section());
        for (size_t i = 0; i < lines_.size(); ++i) {
            const QStringView line = lines_[i];
            // Below "Notes:" everything is the notes, captions and all.
            const bool inNotes = sections_.back().caption && *sections_.back().caption == EntryTemplates::Notes;
            const QString *caption = inNotes ? nullptr : captionOf(line);
            if (!caption) {
                sections_.back().belowEnd = i + 1;
                continue;
            }
            const QStringView rest = line.trimmed().sliced(caption->size()).trimmed();
            sections_.push_back({caption, line, rest, i + 1, i + 1});
        }
        for (Section &section : sections_)
            readSection(section, kind);
    }

    void finish() { contact_.notes = std::move(notes_); }

private:
    void readSection(Section &section, TextKind kind)
    {
        using namespace EntryTemplates;
        trimBlankEnds(section);
        if (!section.caption) {
            if (kind == TextKind::Address)
                appendStreet(section);
            else if (kind == TextKind::Phones)
                readNumbersOrNotes(section);
            else
                toNotes(section);
            return;
        }
        const QString &caption = *section.caption;
        if (caption == Notes) {
            if (!section.onLine.isEmpty())
                addNote(section.onLine);
            toNotes(section);
            return;
        }
        if (caption == Other) {
            readOthers(section);
            return;
        }
        if (caption == Address) {
            appendStreet(section);
            return;
        }
        // The value: on the caption's line, or else the non-empty lines below it.
        std::vector<QStringView> values;
        if (!section.onLine.isEmpty()) {
            values.push_back(section.onLine);
        } else {
            for (size_t i = section.belowFirst; i < section.belowEnd; ++i) {
                if (!isBlank(lines_[i]))
                    values.push_back(lines_[i].trimmed());
            }
            section.belowEnd = section.belowFirst;
        }
        toNotes(section); // lines below a value on the caption's line
        if (values.empty())
            return;
        using Kind = ContactPhone::Kind;
        const std::pair<const QString *, Kind> phoneKinds[] = {
            {&HomePhone, Kind::Home}, {&CellPhone, Kind::Cell}, {&WorkPhone, Kind::Work}, {&Pager, Kind::Pager}, {&Fax, Kind::Fax}};
        for (const auto &[phoneCaption, phoneKind] : phoneKinds) {
            if (caption == *phoneCaption) {
                for (const QStringView line : std::as_const(values)) {
                    for (Noted &number : valuesOf(line, isNumber))
                        contact_.phones.push_back({phoneKind, std::move(number.note), std::move(number.value)});
                }
                return;
            }
        }
        if (caption == Email) {
            for (const QStringView line : std::as_const(values)) {
                for (const Noted &email : valuesOf(line, isEmailAddress)) {
                    contact_.emails.append(email.value);
                    if (!email.note.isEmpty()) // an address has no label: its note goes to the notes
                        addNote(QStringLiteral("%1 (%2)").arg(email.value, email.note));
                }
            }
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

    // The lines of the section, the one of its caption first, empty lines among them kept.
    QString sectionText(const Section &section) const
    {
        std::vector<QStringView> text;
        if (!section.onLine.isEmpty())
            text.push_back(section.onLine);
        for (size_t i = section.belowFirst; i < section.belowEnd; ++i)
            text.push_back(lines_[i].trimmed());
        return joined(text, LineBreak);
    }

    void appendStreet(const Section &section)
    {
        const QString street = sectionText(section);
        if (!street.isEmpty())
            append(contact_.street, street, LineBreak);
    }

    // A number of no kind is a line that holds numbers alone, or "Label: number".
    bool readNumbers(QStringView line, bool labelsAllowed)
    {
        QString label;
        QStringView numbers = line;
        const std::optional<Labelled> labelledLine = labelsAllowed ? labelled(line) : std::nullopt;
        if (labelledLine && !isNumber(withoutNote(line).value)) {
            label = labelledLine->label == PlainPhone ? QString() : labelledLine->label;
            numbers = labelledLine->value;
        }
        const std::vector<Noted> found = valuesOf(numbers, isNumber);
        if (!std::all_of(found.begin(), found.end(), [](const Noted &n) { return isNumber(n.value); })
            && !isNumberWithAdditions(found.front().value))
            return false;
        for (const Noted &number : found) {
            // A number of no kind keeps its label; a note goes with it when there is none.
            const bool noteIsLabel = label.isEmpty();
            contact_.phones.push_back({ContactPhone::Kind::Other, noteIsLabel ? number.note : label,
                                       noteIsLabel || number.note.isEmpty() ? number.value
                                                                            : QStringLiteral("%1 (%2)").arg(number.value, number.note)});
        }
        return true;
    }

    void readNumbersOrNotes(const Section &section)
    {
        for (size_t i = section.belowFirst; i < section.belowEnd; ++i) {
            if (!isBlank(lines_[i]) && !readNumbers(lines_[i], true))
                addNote(lines_[i]);
        }
    }

    void readOthers(const Section &section)
    {
        std::vector<QStringView> lines;
        if (!section.onLine.isEmpty())
            lines.push_back(section.onLine);
        for (size_t i = section.belowFirst; i < section.belowEnd; ++i)
            lines.push_back(lines_[i]);
        for (const QStringView line : lines) {
            if (isBlank(line))
                continue;
            if (readNumbers(line, true))
                continue;
            const std::optional<Labelled> field = labelled(line);
            if (field)
                contact_.others.emplace_back(field->label, field->value);
            else
                contact_.others.emplace_back(QString(), line.trimmed().toString());
        }
    }

    // Notes are lines joined by CR LF; an empty line among them counts as one.
    void addNote(QStringView line)
    {
        if (hasNotes_)
            notes_ += LineBreak;
        notes_ += line;
        hasNotes_ = true;
    }

    void trimBlankEnds(Section &section) const
    {
        while (section.belowEnd > section.belowFirst && isBlank(lines_[section.belowEnd - 1]))
            --section.belowEnd;
        while (section.belowFirst < section.belowEnd && isBlank(lines_[section.belowFirst]))
            ++section.belowFirst;
    }

    // The section's lines below its caption into the notes, empty lines among them kept.
    void toNotes(Section &section)
    {
        trimBlankEnds(section);
        for (size_t i = section.belowFirst; i < section.belowEnd; ++i)
            addNote(lines_[i]);
    }

    Contact &contact_;
    std::vector<QStringView> lines_; // of the text being read
    std::vector<Section> sections_;
    QString notes_;
    bool hasNotes_ = false;
};

// A value as the entry's reader takes it back: without empty lines at its ends, and
// without blanks around it when it is one line.
QString asRead(const QString &value)
{
    std::vector<QStringView> lines = linesOf(value);
    while (!lines.empty() && isBlank(lines.back()))
        lines.pop_back();
    size_t first = 0;
    while (first < lines.size() && isBlank(lines[first]))
        ++first;
    lines.erase(lines.begin(), lines.begin() + first);
    if (lines.size() == 1)
        lines[0] = lines[0].trimmed();
    return joined(lines, LineBreak);
}

// A caption and its values, as the user would type them into its template.
QString filled(const QString &caption, const QStringList &values)
{
    QStringList lines;
    for (const QString &value : values) {
        if (!value.trimmed().isEmpty())
            lines.append(asRead(value));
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
            numbers.append(phone.label.isEmpty() ? phone.number : QStringLiteral("%1 (%2)").arg(phone.number, phone.label));
    }
    return numbers;
}

// A text on one line: "Other:" holds one field a line.
QString oneLine(const QString &text)
{
    std::vector<QStringView> lines = linesOf(text);
    lines.erase(std::remove_if(lines.begin(), lines.end(), isBlank), lines.end());
    for (QStringView &line : lines)
        line = line.trimmed();
    return joined(lines, u", ");
}

// A street as the entry's reader takes it back: each line without blanks around it.
QString streetLines(const QString &street)
{
    std::vector<QStringView> lines = linesOf(street);
    for (QStringView &line : lines)
        line = line.trimmed();
    return joined(lines, LineBreak);
}

QString nameOf(const Contact &contact)
{
    const QString family = contact.familyName.trimmed();
    const QString given = contact.givenName.trimmed();
    QString name;
    if (!family.isEmpty() && !given.isEmpty())
        name = family + QStringLiteral(", ") + given;
    else if (!contact.formattedName.trimmed().isEmpty())
        name = contact.formattedName;
    else
        name = family + given;
    // A name is one line: the editor's Name box turns a line break into a blank.
    return joined(linesOf(name), u" ");
}

} // namespace

bool HasControlCharacters(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 || c == u'\t')
            continue;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

bool IsCompanyName(const QString &name)
{
    static const QSet<QString> legalForms = {
        QStringLiteral("inc"),  QStringLiteral("incorporated"), QStringLiteral("ltd"),  QStringLiteral("limited"),
        QStringLiteral("llc"),  QStringLiteral("llp"),          QStringLiteral("lp"),   QStringLiteral("plc"),
        QStringLiteral("corp"), QStringLiteral("corporation"),  QStringLiteral("co"),   QStringLiteral("company"),
        QStringLiteral("gmbh"), QStringLiteral("gmbhcokg"),     QStringLiteral("ag"),   QStringLiteral("kg"),
        QStringLiteral("ev"),   QStringLiteral("sa"),           QStringLiteral("sas"),  QStringLiteral("sarl"),
        QStringLiteral("sl"),   QStringLiteral("spa"),          QStringLiteral("srl"),  QStringLiteral("bv"),
        QStringLiteral("nv"),   QStringLiteral("oy"),           QStringLiteral("ab"),   QStringLiteral("as"),
        QStringLiteral("aps"),  QStringLiteral("pty"),          QStringLiteral("ptyltd"), QStringLiteral("kk"),
    };
    const qsizetype comma = name.lastIndexOf(u',');
    if (comma < 0)
        return false;
    QString form;
    for (const QChar c : QStringView(name).sliced(comma + 1)) {
        if (c.isLetter())
            form += c.toLower();
        else if (!c.isSpace() && c != u'.' && c != u'&' && c != u'+')
            return false;
    }
    return legalForms.contains(form);
}

namespace {

const std::pair<OwnText, const QString PhoneEntry::*> EntryTexts[] = {
    {OwnName, &PhoneEntry::Name}, {OwnPhones, &PhoneEntry::Phones},
    {OwnAddress, &PhoneEntry::Address}, {OwnNotes, &PhoneEntry::Notes}};

quint8 ownTextsOf(const PhoneEntry &entry, const PhoneEntry &fromFields)
{
    quint8 own = 0;
    for (const auto &[bit, text] : EntryTexts) {
        if (fromFields.*text != entry.*text || HasControlCharacters(entry.*text))
            own |= bit;
    }
    return own;
}

} // namespace

Contact FieldsOfEntry(const PhoneEntry &entry)
{
    Contact contact;
    contact.formattedName = entry.Name;
    const qsizetype comma = entry.Name.indexOf(u',');
    if (comma >= 0 && !IsCompanyName(entry.Name)) {
        contact.familyName = entry.Name.left(comma).trimmed();
        contact.givenName = entry.Name.mid(comma + 1).trimmed();
    } else {
        contact.familyName = entry.Name;
    }
    EntryReader reader(contact);
    reader.read(entry.Phones, TextKind::Phones);
    reader.read(entry.Address, TextKind::Address);
    reader.read(entry.Notes, TextKind::Notes);
    reader.finish();
    return contact;
}

Contact ContactFromEntry(const PhoneEntry &entry)
{
    Contact contact = FieldsOfEntry(entry);
    // The entry whole, where its fields would not give it back.
    if (const quint8 own = ownTextsOf(entry, EntryFromContact(contact))) {
        contact.exact = entry;
        contact.ownTexts = own;
    }
    return contact;
}

quint8 OwnTexts(const Contact &contact)
{
    if (!contact.exact)
        return 0;
    if (contact.ownTexts)
        return *contact.ownTexts;
    Contact fields = contact;
    fields.exact.reset();
    return ownTextsOf(*contact.exact, EntryFromContact(fields));
}

bool IsBlankEntry(const PhoneEntry &entry)
{
    return entry.Name.trimmed().isEmpty() && IsBlankContact(FieldsOfEntry(entry));
}

bool IsBlankContact(const Contact &contact)
{
    return contact.formattedName.trimmed().isEmpty() && contact.phones.empty() && contact.emails.isEmpty()
           && contact.street.isEmpty() && contact.city.isEmpty() && contact.region.isEmpty()
           && contact.postalCode.isEmpty() && contact.birthday.isEmpty() && contact.anniversary.isEmpty()
           && contact.notes.trimmed().isEmpty() && contact.others.empty();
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
            others.append((phone.label.isEmpty() ? PlainPhone : oneLine(phone.label)) + QStringLiteral(": ") + oneLine(phone.number));
    }
    for (const auto &[label, value] : contact.others) {
        if (!value.trimmed().isEmpty())
            others.append(label.trimmed().isEmpty() ? oneLine(value) : oneLine(label) + QStringLiteral(": ") + oneLine(value));
    }
    PhoneEntry entry;
    entry.Name = nameOf(contact);
    entry.Phones = filledTemplate({{HomePhone, numbersOf(contact, Kind::Home)},
                                   {CellPhone, numbersOf(contact, Kind::Cell)},
                                   {WorkPhone, numbersOf(contact, Kind::Work)},
                                   {Pager, numbersOf(contact, Kind::Pager)},
                                   {Fax, numbersOf(contact, Kind::Fax)}});
    entry.Address = filledTemplate({{Address, {streetLines(contact.street)}},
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
