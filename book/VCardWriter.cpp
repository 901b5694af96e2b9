#include "book/VCardWriter.h"

#include <QUuid>

namespace {

// The UIDs' own namespace, so that no other program's name-based UIDs meet them.
const QUuid UidNamespace(QStringLiteral("{5c1f3b0e-7a52-4d0c-9c39-2f4b8e1d6a70}"));

constexpr int FoldOctets = 75;

// Appends one content line, folded: no line longer than 75 octets, each further line
// starting with a blank, and never a cut inside a UTF-8 sequence.
void appendLine(QByteArray &out, const QByteArray &line)
{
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
    out.append("\r\n", 2);
}

// A text value with its backslashes, commas and semicolons escaped and each line break
// (CR LF, or a CR or LF alone) written as \n.
QByteArray escaped(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 16);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '\\': out.append("\\\\"); break;
        case ',': out.append("\\,"); break;
        case ';': out.append("\\;"); break;
        case '\r':
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            out.append("\\n");
            break;
        case '\n': out.append("\\n"); break;
        default: out.append(c);
        }
    }
    return out;
}

// Whether escaping gives the text back exactly: it has no control character but tabs and
// CR LF pairs, which the reader turns \n back into.
bool escapesExactly(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 || c == u'\t')
            continue;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// One of the entry's texts whole: escaped where that is exact, otherwise as base64 of its UTF-8.
void appendExact(QByteArray &out, const char *property, const QString &text)
{
    if (escapesExactly(text))
        appendLine(out, property + (':' + escaped(text)));
    else
        appendLine(out, property + (";ENCODING=b:" + text.toUtf8().toBase64()));
}

QByteArray telProperty(ContactPhone::Kind kind)
{
    switch (kind) {
    case ContactPhone::Kind::Home: return "TEL;TYPE=HOME,VOICE:";
    case ContactPhone::Kind::Cell: return "TEL;TYPE=CELL:";
    case ContactPhone::Kind::Work: return "TEL;TYPE=WORK,VOICE:";
    case ContactPhone::Kind::Pager: return "TEL;TYPE=PAGER:";
    case ContactPhone::Kind::Fax: return "TEL;TYPE=FAX:";
    case ContactPhone::Kind::Other: break;
    }
    return "TEL;TYPE=VOICE:";
}

QUuid uidOf(const Contact &contact)
{
    QByteArray texts;
    const auto add = [&texts](const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        texts += QByteArray::number(utf8.size()) + ':' + utf8;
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
        add(contact.notes);
    }
    return QUuid::createUuidV5(UidNamespace, texts);
}

} // namespace

void AppendVCard(QByteArray &out, const Contact &contact)
{
    out.append("BEGIN:VCARD\r\nVERSION:3.0\r\n");
    appendLine(out, "UID:urn:uuid:" + uidOf(contact).toByteArray(QUuid::WithoutBraces));
    appendLine(out, "FN:" + escaped(contact.formattedName));
    appendLine(out, "N:" + escaped(contact.familyName) + ';' + escaped(contact.givenName) + ";;;");
    for (const ContactPhone &phone : contact.phones)
        appendLine(out, telProperty(phone.kind) + escaped(phone.number));
    if (!contact.street.isEmpty() || !contact.city.isEmpty() || !contact.region.isEmpty() || !contact.postalCode.isEmpty())
        appendLine(out, "ADR;TYPE=HOME:;;" + escaped(contact.street) + ';' + escaped(contact.city) + ';'
                            + escaped(contact.region) + ';' + escaped(contact.postalCode) + ';');
    for (const QString &email : contact.emails)
        appendLine(out, "EMAIL;TYPE=INTERNET:" + escaped(email));
    if (!contact.birthday.isEmpty())
        appendLine(out, "BDAY:" + escaped(contact.birthday));
    if (!contact.anniversary.isEmpty())
        appendLine(out, "X-ANNIVERSARY:" + escaped(contact.anniversary));
    if (!contact.notes.isEmpty())
        appendLine(out, "NOTE:" + escaped(contact.notes));
    if (contact.exact) {
        // FN carries the name, unless it has characters that escaping cannot give back.
        if (!escapesExactly(contact.exact->Name) || contact.exact->Name != contact.formattedName)
            appendExact(out, "X-TAVORINE-NAME", contact.exact->Name);
        appendExact(out, "X-TAVORINE-PHONES", contact.exact->Phones);
        appendExact(out, "X-TAVORINE-ADDRESS", contact.exact->Address);
        appendExact(out, "X-TAVORINE-NOTES", contact.exact->Notes);
    }
    out.append("END:VCARD\r\n");
}

QByteArray WriteVCards(const std::vector<Contact> &contacts)
{
    QByteArray out;
    for (const Contact &contact : contacts)
        AppendVCard(out, contact);
    return out;
}
