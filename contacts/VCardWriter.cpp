#include "contacts/VCardWriter.h"

#include "contacts/ContactTemplates.h"

#include <QUuid>

#include <tuple>

namespace {

// The UIDs' own namespace, so that no other program's name-based UIDs meet them.
const QUuid UidNamespace(QStringLiteral("{5c1f3b0e-7a52-4d0c-9c39-2f4b8e1d6a70}"));

constexpr int FoldOctets = 75;

// Ends the content line that begins at start in out, folded: no line longer than 75 octets,
// each further line starting with a blank, and never a cut inside a UTF-8 sequence.
void endLine(QByteArray &out, qsizetype start)
{
    if (out.size() - start > FoldOctets) { // the few long lines are folded once whole
        const QByteArray line = out.sliced(start);
        out.truncate(start);
        qsizetype at = 0;
        int room = FoldOctets;
        while (line.size() - at > room) {
            qsizetype cut = at + room;
            while ((uchar(line[cut]) & 0xC0) == 0x80) // a UTF-8 continuation byte
                --cut;
            out.append(line.constData() + at, cut - at);
            out.append("\r\n ", 3);
            at = cut;
            room = FoldOctets - 1;
        }
        out.append(line.constData() + at, line.size() - at);
    }
    out.append("\r\n", 2);
}

// Appends a text value's UTF-8 to out, encoding as it goes, with its backslashes, commas and
// semicolons escaped and each line break (CR LF, or a CR or LF alone) written as \n.
void appendEscaped(QByteArray &out, QStringView text)
{
    const qsizetype size = text.size();
    const qsizetype start = out.size();
    out.resize(start + 3 * size); // the most a UTF-16 code unit takes, escaped or encoded
    char *to = out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case u'\\': *to++ = '\\'; *to++ = '\\'; break;
            case u',': *to++ = '\\'; *to++ = ','; break;
            case u';': *to++ = '\\'; *to++ = ';'; break;
            case u'\r':
                if (i + 1 < size && text[i + 1] == u'\n')
                    ++i;
                *to++ = '\\'; *to++ = 'n';
                break;
            case u'\n': *to++ = '\\'; *to++ = 'n'; break;
            default: *to++ = char(c);
            }
        } else if (c < 0x800) {
            *to++ = char(0xC0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *to++ = char(0xE0 | (c >> 12));
            *to++ = char(0x80 | ((c >> 6) & 0x3F));
            *to++ = char(0x80 | (c & 0x3F));
        } else { // rare: the rest encoded as Qt encodes it, pairs and lone halves alike
            out.truncate(to - out.constData());
            const QByteArray rest = text.sliced(i).toUtf8();
            for (qsizetype b = 0; b < rest.size(); ++b) {
                const char byte = rest[b];
                const bool escapes = byte == '\\' || byte == ',' || byte == ';';
                if (escapes || byte == '\r' || byte == '\n')
                    out.append('\\').append(escapes ? byte : 'n');
                else
                    out.append(byte);
                if (byte == '\r' && b + 1 < rest.size() && rest[b + 1] == '\n')
                    ++b;
            }
            return;
        }
    }
    out.truncate(to - out.constData());
}

// One content line of a text value.
void appendTextLine(QByteArray &out, const char *property, QStringView value)
{
    const qsizetype start = out.size();
    out.append(property);
    appendEscaped(out, value);
    endLine(out, start);
}

// One of the entry's texts whole: escaped where that is exact, otherwise as base64 of its UTF-8.
void appendExact(QByteArray &out, const char *property, const QString &text)
{
    const qsizetype start = out.size();
    out.append(property);
    if (!HasControlCharacters(text)) {
        out.append(':');
        appendEscaped(out, text);
    } else {
        out.append(";ENCODING=b:");
        out.append(text.toUtf8().toBase64());
    }
    endLine(out, start);
}

const char *telTypes(ContactPhone::Kind kind)
{
    switch (kind) {
    case ContactPhone::Kind::Home: return "TEL;TYPE=HOME,VOICE:";
    case ContactPhone::Kind::Cell: return "TEL;TYPE=CELL:";
    case ContactPhone::Kind::Work: return "TEL;TYPE=WORK,VOICE:";
    case ContactPhone::Kind::Pager: return "TEL;TYPE=PAGER:";
    case ContactPhone::Kind::Fax: return "TEL;TYPE=FAX,HOME:";
    case ContactPhone::Kind::Other: break;
    }
    return "TEL;TYPE=VOICE:";
}

// The property that holds a field the templates keep under "Other:" with this label; the
// reader gives each the same label back.
const char *otherProperty(const QString &label)
{
    static const std::pair<const char *, const char *> properties[] = {
        {"Company", "ORG:"}, {"Title", "TITLE:"}, {"Role", "ROLE:"}, {"Nickname", "NICKNAME:"},
        {"Web", "URL:"}, {"IM", "IMPP:"}, {"Categories", "CATEGORIES:"}};
    for (const auto &[name, property] : properties) {
        if (label == QLatin1String(name))
            return property;
    }
    return nullptr;
}

// Numbers the groups of a card, whose X-ABLabel names what the group's property holds.
class Groups
{
public:
    explicit Groups(QByteArray &out) : out_(out) {}

    // Starts a property in a new group labelled label, or in none when label is empty.
    void start(const QString &label)
    {
        if (label.isEmpty())
            return;
        label_ = label;
        out_.append("item").append(QByteArray::number(++count_)).append('.');
    }
    // Ends the group begun by start, with its label.
    void end()
    {
        if (label_.isEmpty())
            return;
        const qsizetype start = out_.size();
        out_.append("item").append(QByteArray::number(count_)).append(".X-ABLabel:");
        appendEscaped(out_, label_);
        endLine(out_, start);
        label_.clear();
    }

private:
    QByteArray &out_;
    int count_ = 0;
    QString label_;
};

void appendLabelled(QByteArray &out, Groups &groups, const QString &label, const char *property, QStringView value)
{
    groups.start(label);
    appendTextLine(out, property, value);
    groups.end();
}

QUuid uidOf(const Contact &contact)
{
    QByteArray texts;
    texts.reserve(1024);
    const auto add = [&texts](const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        texts.append(QByteArray::number(utf8.size())).append(':').append(utf8);
    };
    if (contact.exact) {
        add(contact.exact->Name);
        add(contact.exact->Address);
        add(contact.exact->Notes);
        add(contact.exact->Phones);
    } else {
        add(contact.formattedName);
        for (const ContactPhone &phone : contact.phones)
            add(phone.number);
        for (const QString &email : contact.emails)
            add(email);
        add(contact.street);
        add(contact.birthday);
        add(contact.notes);
        for (const auto &[label, value] : contact.others)
            add(label + u':' + value);
    }
    return QUuid::createUuidV5(UidNamespace, texts);
}

} // namespace

void VCardWriter::append(QByteArray &out, const Contact &contact)
{
    // Equal entries get UIDs of their own, in the order of the book, so that each keeps its
    // UID from one export to the next as long as the book keeps that order.
    QUuid uid = uidOf(contact);
    const int before = uidsGiven_[uid]++;
    if (before > 0)
        uid = QUuid::createUuidV5(uid, QByteArray::number(before));
    out.append("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tavorine//Tavorine//EN\r\nUID:urn:uuid:");
    out.append(uid.toByteArray(QUuid::WithoutBraces));
    out.append("\r\n");
    appendTextLine(out, "FN:", contact.formattedName);
    qsizetype start = out.size();
    out.append("N:");
    appendEscaped(out, contact.familyName);
    out.append(';');
    appendEscaped(out, contact.givenName);
    out.append(";;;");
    endLine(out, start);
    Groups groups(out);
    for (const ContactPhone &phone : contact.phones)
        appendLabelled(out, groups, phone.label, telTypes(phone.kind), phone.number);
    if (!contact.street.isEmpty() || !contact.city.isEmpty() || !contact.region.isEmpty() || !contact.postalCode.isEmpty()) {
        start = out.size();
        out.append("ADR;TYPE=HOME:;;");
        for (const QString *component : {&contact.street, &contact.city, &contact.region, &contact.postalCode}) {
            appendEscaped(out, *component);
            out.append(';');
        }
        endLine(out, start);
    }
    for (const QString &email : contact.emails)
        appendTextLine(out, "EMAIL;TYPE=INTERNET:", email);
    if (contact.birthday.startsWith(QLatin1String("--"))) // as Apple writes a birthday without a year
        appendTextLine(out, "BDAY;X-APPLE-OMIT-YEAR=1604:", QStringLiteral("1604") + contact.birthday.mid(1));
    else if (!contact.birthday.isEmpty())
        appendTextLine(out, "BDAY:", contact.birthday);
    if (!contact.anniversary.isEmpty()) {
        // khard reads the first, Evolution the second, Apple's address book the third.
        appendTextLine(out, "X-ANNIVERSARY:", contact.anniversary);
        appendTextLine(out, "X-EVOLUTION-ANNIVERSARY:", contact.anniversary);
        appendLabelled(out, groups, QStringLiteral("_$!<Anniversary>!$_"), "X-ABDATE:", contact.anniversary);
    }
    for (const auto &[label, value] : contact.others) {
        if (const char *property = otherProperty(label))
            appendTextLine(out, property, value);
        else
            appendLabelled(out, groups, label, "X-TAVORINE-OTHER:", value);
    }
    if (!contact.notes.isEmpty())
        appendTextLine(out, "NOTE:", contact.notes);
    // Only the texts that the fields do not give back, or that hold what escaping cannot.
    if (const quint8 own = OwnTexts(contact)) {
        const PhoneEntry &exact = *contact.exact;
        const std::tuple<OwnText, const char *, const QString PhoneEntry::*> texts[] = {
            {OwnName, "X-TAVORINE-NAME", &PhoneEntry::Name}, {OwnPhones, "X-TAVORINE-PHONES", &PhoneEntry::Phones},
            {OwnAddress, "X-TAVORINE-ADDRESS", &PhoneEntry::Address}, {OwnNotes, "X-TAVORINE-NOTES", &PhoneEntry::Notes}};
        for (const auto &[bit, property, text] : texts) {
            if (own & bit)
                appendExact(out, property, exact.*text);
        }
    }
    out.append("END:VCARD\r\n");
}

QByteArray WriteVCards(const std::vector<Contact> &contacts)
{
    QByteArray out;
    VCardWriter writer;
    for (const Contact &contact : contacts)
        writer.append(out, contact);
    return out;
}
