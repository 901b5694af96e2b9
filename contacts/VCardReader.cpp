#include "contacts/VCardReader.h"

#include "contacts/ContactDates.h"
#include "contacts/ContactTemplates.h"
#include "contacts/Utf8Text.h"
#include "contacts/VCardWriter.h"
#include "platform/AnsiCodePage.h"

#include <QStringDecoder>

#include <map>

namespace {

using Property = VCardReader::Property;

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        char32_t c = 0;
        if ((*p & 0xE0) == 0xC0) { more = 1; c = *p & 0x1F; }
        else if ((*p & 0xF0) == 0xE0) { more = 2; c = *p & 0x0F; }
        else if ((*p & 0xF8) == 0xF0) { more = 3; c = *p & 0x07; }
        else return false;
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // No overlong forms, surrogates or code points past Unicode's last.
        static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        p += more + 1;
    }
    return true;
}

QByteArray quotedPrintableDecoded(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() + 0 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            bytes.append(char(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            bytes.append(text[i]);
        }
    }
    return bytes;
}

QString windows1252(const QByteArray &bytes)
{
    return AnsiCodePage::toUnicode(bytes, AnsiCodePage::Windows1252);
}

QString decodedValue(const Property &property, bool cardIsUtf8)
{
    QByteArray bytes;
    if (property.encoding == "QUOTED-PRINTABLE")
        bytes = quotedPrintableDecoded(property.value);
    else if (property.encoding == "B" || property.encoding == "BASE64")
        bytes = QByteArray::fromBase64(property.value);
    else
        bytes = property.value;
    const QByteArray charset = property.charset.toUpper();
    if (charset.isEmpty() || charset == "UTF-8" || charset == "UTF8") {
        const bool utf8 = property.encoding.isEmpty() ? cardIsUtf8 : isValidUtf8(bytes);
        return utf8 ? Utf8Text(bytes) : windows1252(bytes);
    }
    if (charset == "ISO-8859-1" || charset == "WINDOWS-1252" || charset == "CP1252" || charset == "US-ASCII"
        || charset == "ASCII")
        return windows1252(bytes);
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) {
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    return isValidUtf8(bytes) ? Utf8Text(bytes) : windows1252(bytes);
}

// A text value with its escapes undone: \\ \, \; \: and \n (a line break, written CR LF).
QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n' || next == u'N')
            out.append(QStringLiteral("\r\n"));
        else if (next == u'\\' || next == u',' || next == u';' || next == u':')
            out.append(next);
        else
            out.append(c).append(next); // not an escape: a backslash as older cards write it
    }
    return out;
}

// The components of a structured value (N, ADR, ORG), split at each unescaped semicolon.
QStringList components(const QString &text)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == u';') {
            parts.append(unescaped(QStringView(text).mid(start, i - start)));
            start = i + 1;
        }
    }
    parts.append(unescaped(QStringView(text).mid(start)));
    return parts;
}

QString component(const QStringList &parts, int index)
{
    return index < parts.size() ? parts[index].trimmed() : QString();
}

// Apple's labels of its own kinds read "_$!<Mobile>!$_"; a user's own label is plain text,
// and says no kind even when it reads "Cell" or "Work".
bool isKindLabel(const QString &label)
{
    return label.startsWith(QStringLiteral("_$!<")) && label.endsWith(QStringLiteral(">!$_"));
}

QString plainLabel(const QString &label)
{
    return (isKindLabel(label) ? label.mid(4, label.size() - 8) : label).trimmed();
}

bool hasType(const Property &property, const char *type)
{
    return property.types.contains(QByteArray(type));
}

QString capitalised(const QByteArray &word)
{
    const QString text = QString::fromLatin1(word).toLower();
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// The label of a property with no template line of its own: the user's label, or its types
// ("TEL;X-Zweithandy" keeps "Zweithandy").
QString labelOf(const Property &property, const QString &groupLabel, const QString &fallback)
{
    if (!groupLabel.isEmpty())
        return groupLabel;
    QStringList words;
    for (const QByteArray &type : property.types) {
        if (type.startsWith("X-") && type.size() > 2)
            return capitalised(type.mid(2));
        if (type != "VOICE" && type != "PREF" && type != "INTERNET")
            words.append(capitalised(type));
    }
    return words.isEmpty() ? fallback : words.join(u' ') + u' ' + fallback;
}

// A number's kind, from its types first and its label after them; the label the contact
// keeps: a note on a number of a known kind, or the name of a number of none.
ContactPhone phoneOf(const Property &property, const QString &rawLabel, const QString &number)
{
    using Kind = ContactPhone::Kind;
    const QString label = plainLabel(rawLabel);
    const QString word = isKindLabel(rawLabel) ? label.toLower() : QString();
    Kind ofWord = Kind::Other;
    // A fax of no other name; "Business Fax" keeps its label, as it says more than the kind.
    if (word == QStringLiteral("fax") || word == QStringLiteral("home fax") || word == QStringLiteral("homefax"))
        ofWord = Kind::Fax;
    else if (word == QStringLiteral("pager"))
        ofWord = Kind::Pager;
    else if (word == QStringLiteral("mobile") || word == QStringLiteral("cell") || word == QStringLiteral("iphone"))
        ofWord = Kind::Cell;
    else if (word == QStringLiteral("work"))
        ofWord = Kind::Work;
    else if (word == QStringLiteral("home"))
        ofWord = Kind::Home;
    Kind kind = ofWord;
    if (hasType(property, "FAX"))
        kind = Kind::Fax;
    else if (hasType(property, "PAGER"))
        kind = Kind::Pager;
    else if (hasType(property, "CELL") || hasType(property, "IPHONE") || hasType(property, "MOBILE"))
        kind = Kind::Cell;
    else if (hasType(property, "WORK"))
        kind = Kind::Work;
    else if (hasType(property, "HOME"))
        kind = Kind::Home;
    // Apple's own names of the kinds ("Mobile", "Other") say nothing the kind does not.
    const bool saysOnlyTheKind = !word.isEmpty() && (ofWord != Kind::Other || word == QStringLiteral("other"));
    const QString kept = saysOnlyTheKind ? QString() : label;
    if (kind == Kind::Other)
        return {kind, labelOf(property, kept, QString()).trimmed(), number};
    return {kind, kept, number};
}

QString dateValue(const Property &property, const QString &text)
{
    QString date = ReadDate(text);
    if (date.isEmpty())
        return text.trimmed();
    // Apple writes a birthday without a year in a year of its choosing, and names that year.
    if (!property.omitYear.isEmpty() && date.startsWith(QString::fromLatin1(property.omitYear) + u'-'))
        date = QStringLiteral("--") + date.mid(5);
    return date;
}

// The labels of the fields that have no place of their own in the templates, by property.
QString otherLabel(const QByteArray &name)
{
    static const std::map<QByteArray, QString> labels = {
        {"ORG", QStringLiteral("Company")},     {"TITLE", QStringLiteral("Title")},
        {"ROLE", QStringLiteral("Role")},       {"NICKNAME", QStringLiteral("Nickname")},
        {"URL", QStringLiteral("Web")},         {"IMPP", QStringLiteral("IM")},
        {"CATEGORIES", QStringLiteral("Categories")}, {"RELATED", QStringLiteral("Related")},
        {"X-ABRELATEDNAMES", QStringLiteral("Related")}, {"X-AIM", QStringLiteral("AIM")},
        {"X-JABBER", QStringLiteral("Jabber")}, {"X-ICQ", QStringLiteral("ICQ")},
        {"X-MSN", QStringLiteral("MSN")},       {"X-YAHOO", QStringLiteral("Yahoo")},
        {"X-SKYPE", QStringLiteral("Skype")},   {"X-SKYPE-USERNAME", QStringLiteral("Skype")},
        {"X-GOOGLE-TALK", QStringLiteral("Google Talk")}, {"X-GTALK", QStringLiteral("Google Talk")},
        {"X-GADUGADU", QStringLiteral("Gadu-Gadu")}, {"X-QQ", QStringLiteral("QQ")},
        {"X-TWITTER", QStringLiteral("Twitter")}, {"X-TAVORINE-OTHER", QString()},
    };
    const auto found = labels.find(name);
    return found == labels.end() ? QStringLiteral("\x01") : found->second; // \x01: no such field
}

bool isOtherField(const QByteArray &name)
{
    return otherLabel(name) != QStringLiteral("\x01");
}

// The anniversary, which a card may hold in several properties: where they differ, one
// program changed its own (the value the fewest hold, the last of them), and where a card
// of Tavorine's lacks one of those it wrote, a program removed it.
QString anniversaryOf(const std::vector<std::pair<QByteArray, QString>> &found, bool writtenByTavorine)
{
    if (found.empty())
        return {};
    if (writtenByTavorine && found.size() < 3)
        return {};
    std::map<QString, int> counts;
    for (const auto &value : found)
        ++counts[value.second];
    QString chosen = found.back().second;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (counts[it->second] < counts[chosen])
            chosen = it->second;
    }
    return chosen;
}

struct CardContact
{
    Contact contact;
    std::optional<PhoneEntry> texts; // X-TAVORINE-*, when the card holds them all
};

CardContact contactFromCard(const std::vector<Property> &card, bool cardIsUtf8)
{
    std::map<QByteArray, QString> groupLabels;
    bool writtenByTavorine = false;
    for (const Property &property : card) {
        if (property.name == "X-ABLABEL" && !property.group.isEmpty())
            groupLabels[property.group] = unescaped(decodedValue(property, cardIsUtf8));
        writtenByTavorine = writtenByTavorine || (property.name == "PRODID" && property.value.contains("Tavorine"));
    }
    const auto rawGroupLabel = [&groupLabels](const Property &property) {
        const auto found = groupLabels.find(property.group);
        return property.group.isEmpty() || found == groupLabels.end() ? QString() : found->second;
    };
    const auto groupLabel = [&rawGroupLabel](const Property &property) { return plainLabel(rawGroupLabel(property)); };

    Contact contact;
    QString exactName;
    bool hasExactName = false;
    std::optional<QString> exactPhones, exactAddress, exactNotes;
    bool addressTaken = false;
    QStringList notes;
    std::vector<std::pair<QString, QString>> laterAddresses;
    std::vector<std::pair<QByteArray, QString>> anniversaries;
    for (const Property &property : card) {
        const QByteArray &name = property.name;
        if (name == "PHOTO" || name == "LOGO") {
            ++contact.leftOut.photos;
            continue;
        }
        if (name == "SOUND") {
            ++contact.leftOut.sounds;
            continue;
        }
        if (name == "KEY") {
            ++contact.leftOut.keys;
            continue;
        }
        if (!VCardPropertyIsRead(name))
            continue; // revisions, labels read above, unknown X- properties
        const QString value = decodedValue(property, cardIsUtf8);
        const QString label = groupLabel(property);
        if (name == "FN") {
            if (contact.formattedName.isEmpty())
                contact.formattedName = unescaped(value);
        } else if (name == "N") {
            const QStringList parts = components(value);
            contact.familyName = component(parts, 0);
            contact.givenName = QStringList{component(parts, 1), component(parts, 2)}.join(u' ').trimmed();
        } else if (name == "TEL") {
            QString number = unescaped(value).trimmed();
            if (number.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            contact.phones.push_back(phoneOf(property, rawGroupLabel(property), number));
        } else if (name == "EMAIL") {
            contact.emails.append(unescaped(value).trimmed());
        } else if (name == "ADR") {
            const QStringList parts = components(value);
            const bool home = hasType(property, "HOME") || label.compare(QStringLiteral("home"), Qt::CaseInsensitive) == 0;
            const bool elsewhere = !home && (hasType(property, "WORK") || !label.isEmpty());
            QStringList street;
            for (int i : {0, 1, 2}) {
                if (!component(parts, i).isEmpty())
                    street.append(component(parts, i));
            }
            if (!addressTaken && !elsewhere) {
                addressTaken = true;
                contact.street = street.join(QStringLiteral("\r\n"));
                contact.city = component(parts, 3);
                contact.region = component(parts, 4);
                contact.postalCode = component(parts, 5);
                if (!component(parts, 6).isEmpty())
                    contact.others.emplace_back(QStringLiteral("Country"), component(parts, 6));
            } else {
                QStringList all;
                for (const QString &part : parts) {
                    if (!part.trimmed().isEmpty())
                        all.append(part.trimmed());
                }
                laterAddresses.emplace_back(labelOf(property, label, QStringLiteral("Address")), all.join(QStringLiteral(", ")));
            }
        } else if (name == "BDAY") {
            contact.birthday = dateValue(property, unescaped(value));
        } else if (name == "X-ABDATE" && label.compare(QStringLiteral("anniversary"), Qt::CaseInsensitive) != 0) {
            contact.others.emplace_back(label.isEmpty() ? QStringLiteral("Date") : label, dateValue(property, unescaped(value)));
        } else if (name == "X-ABDATE" || name.endsWith("ANNIVERSARY")) {
            anniversaries.emplace_back(name, dateValue(property, unescaped(value)));
        } else if (name == "NOTE") {
            notes.append(unescaped(value));
        } else if (name == "X-TAVORINE-NAME" || name == "X-TAVORINE-PHONES" || name == "X-TAVORINE-ADDRESS"
                   || name == "X-TAVORINE-NOTES") {
            // Written escaped, or in base64 (a text with control characters), which holds a
            // backslash as it stands.
            const QString text = property.encoding.isEmpty() ? unescaped(value) : value;
            if (name == "X-TAVORINE-NAME") {
                exactName = text;
                hasExactName = true;
            } else if (name == "X-TAVORINE-PHONES") {
                exactPhones = text;
            } else if (name == "X-TAVORINE-ADDRESS") {
                exactAddress = text;
            } else {
                exactNotes = text;
            }
        } else {
            QStringList parts = name == "X-TAVORINE-OTHER" ? QStringList{unescaped(value)} : components(value);
            parts.removeAll(QString());
            const QString text = parts.join(QStringLiteral(", ")).trimmed();
            if (!text.isEmpty())
                contact.others.emplace_back(label.isEmpty() ? otherLabel(name) : label, text);
        }
    }
    contact.anniversary = anniversaryOf(anniversaries, writtenByTavorine);
    for (auto &address : laterAddresses)
        contact.others.push_back(std::move(address));
    contact.notes = notes.join(QStringLiteral("\r\n"));
    std::optional<PhoneEntry> texts;
    if (hasExactName || exactPhones || exactAddress || exactNotes) {
        // The texts the card carries, the others as its fields give them.
        texts = EntryFromContact(contact);
        if (hasExactName)
            texts->Name = exactName;
        for (const auto &[exact, text] : {std::pair(&exactPhones, &texts->Phones), std::pair(&exactAddress, &texts->Address),
                                          std::pair(&exactNotes, &texts->Notes)}) {
            if (*exact)
                *text = **exact;
        }
    }
    return {std::move(contact), std::move(texts)};
}

// Whether a card's fields are still those Tavorine wrote for these texts: the texts
// written again and read back give the same fields. A card that another program changed
// gives other fields, and its own properties then win over the texts.
bool writtenFor(const PhoneEntry &texts, const Contact &read)
{
    const Contact written = FieldsOfEntry(texts);
    // Fields equal to the texts' own fields are what Tavorine wrote, or an edit that the texts
    // say as well: either way the texts lose nothing. Only other fields need the card that
    // the texts would make, written and read back, as the fields a card cannot hold as they
    // are (a year-less birthday, a label) come back from it in another form.
    if (SameFields(written, read))
        return true;
    VCardReader reader;
    if (!reader.feed(WriteVCards({written})) || !reader.finish())
        return false;
    const std::vector<Contact> back = reader.takeContacts();
    return back.size() == 1 && SameFields(back.front(), read);
}

// Where the name and parameters of a content line end: its first colon outside quotes.
qsizetype valueColon(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

QByteArray unquoted(QByteArray text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

bool isVCardWord(QByteArrayView value)
{
    return value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
}

bool equalsIgnoringCase(QByteArrayView text, QByteArrayView word)
{
    return text.size() == word.size() && text.compare(word, Qt::CaseInsensitive) == 0;
}

bool containsIgnoringCase(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype at = 0; at + word.size() <= text.size(); ++at) {
        if (equalsIgnoringCase(text.sliced(at, word.size()), word))
            return true;
    }
    return false;
}

} // namespace

bool VCardPropertyIsRead(const QByteArray &name)
{
    return name == "FN" || name == "N" || name == "TEL" || name == "EMAIL" || name == "ADR" || name == "BDAY" || name == "NOTE"
           || name == "ANNIVERSARY" || name == "X-ANNIVERSARY" || name == "X-MS-ANNIVERSARY" || name == "X-EVOLUTION-ANNIVERSARY"
           || name == "X-ABDATE" || name == "X-TAVORINE-NAME" || name == "X-TAVORINE-PHONES" || name == "X-TAVORINE-ADDRESS"
           || name == "X-TAVORINE-NOTES" || isOtherField(name);
}

bool LooksLikeVCard(QByteArrayView firstBytes)
{
    if (firstBytes.startsWith("\xEF\xBB\xBF"))
        firstBytes = firstBytes.sliced(3);
    qsizetype i = 0;
    while (i < firstBytes.size() && (firstBytes[i] == ' ' || firstBytes[i] == '\t' || firstBytes[i] == '\r' || firstBytes[i] == '\n'))
        ++i;
    const QByteArrayView start = firstBytes.sliced(i, qMin<qsizetype>(11, firstBytes.size() - i));
    return start.compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0;
}

bool VCardReader::fail(const QString &error)
{
    if (error_.isEmpty())
        error_ = error;
    return false;
}

bool VCardReader::feed(QByteArrayView bytes)
{
    if (!error_.isEmpty())
        return false;
    QByteArray joined;
    if (startOfFile_) {
        // Only the first few bytes can be held here, so the copy costs nothing.
        joined = pending_ + bytes.toByteArray();
        pending_.clear();
        if (joined.size() < 3 && QByteArrayView("\xEF\xBB\xBF").startsWith(joined)) {
            pending_ = joined; // too few bytes yet to tell a byte-order mark
            return true;
        }
        bytes = joined;
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        startOfFile_ = false;
    }
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    if (afterCarriageReturn_ && size > 0) {
        // The last piece ended with a CR; an LF here belongs to the same line end.
        afterCarriageReturn_ = false;
        if (data[0] == '\n')
            start = 1;
    }
    for (qsizetype i = start; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        if (pending_.isEmpty()) {
            line(QByteArrayView(data + start, i - start));
        } else {
            pending_.append(data + start, i - start);
            if (!withinLimit())
                return false;
            line(pending_);
            pending_.clear();
        }
        if (!error_.isEmpty())
            return false;
        if (c == '\r') {
            if (i + 1 == size)
                afterCarriageReturn_ = true;
            else if (data[i + 1] == '\n')
                ++i;
        }
        start = i + 1;
    }
    pending_.append(data + start, size - start);
    return withinLimit();
}

bool VCardReader::withinLimit()
{
    // What the card has taken so far, with the line being put together: a line that goes on
    // and on is refused as soon as it passes the limit, not once it ends.
    const qsizetype held = pending_.size() + logical_.size() + (depth_ > 0 ? cardBytes_ : 0);
    return held <= MaxCardBytes || failTooLarge();
}

bool VCardReader::failTooLarge()
{
    const int megabytes = MaxCardBytes / (1024 * 1024);
    if (depth_ > 0)
        return fail(QStringLiteral("Card %1 holds more than %2 MB, which no contact the phone book can hold needs.")
                        .arg(cardsRead_ + 1)
                        .arg(megabytes));
    return fail(QStringLiteral("It holds a line of more than %1 MB, which no contact the phone book can hold needs.")
                    .arg(megabytes));
}

bool VCardReader::finish()
{
    if (!error_.isEmpty())
        return false;
    if (startOfFile_ && !pending_.isEmpty()) {
        startOfFile_ = false; // a file of one or two bytes
        QByteArray rest = std::exchange(pending_, {});
        return feed(rest) && finish();
    }
    if (!pending_.isEmpty())
        line(std::exchange(pending_, {}));
    if (!logical_.isEmpty())
        logicalLine(std::exchange(logical_, {}));
    if (!error_.isEmpty())
        return false;
    if (depth_ > 0)
        return fail(cardsRead_ == 0 ? QStringLiteral("It ends inside its first contact card, which is cut short.")
                                    : QStringLiteral("It ends inside a contact card, the one after card %1, which is cut short.")
                                          .arg(cardsRead_));
    return true;
}

void VCardReader::line(QByteArrayView physical)
{
    if (logicalIsQuotedPrintable_ && logical_.endsWith('=')) {
        // A soft line break: the next line goes on as it stands, blanks at its start included.
        logical_.chop(1);
        logical_.append(physical);
        withinLimit();
        return;
    }
    if (!logical_.isEmpty() && (physical.startsWith(' ') || physical.startsWith('\t'))) { // folded
        logical_.append(physical.data() + 1, physical.size() - 1);
        withinLimit();
        return;
    }
    if (!logical_.isEmpty())
        logicalLine(logical_);
    // The buffer is kept from line to line, so that most lines cost no allocation.
    logical_.truncate(0);
    logical_.append(physical.data(), physical.size());
    const qsizetype colon = logical_.indexOf(':');
    logicalIsQuotedPrintable_ = colon > 0 && containsIgnoringCase(QByteArrayView(logical_).first(colon), "QUOTED-PRINTABLE");
}

bool VCardReader::charge(qsizetype bytes)
{
    cardBytes_ += bytes;
    return cardBytes_ <= MaxCardBytes || failTooLarge();
}

void VCardReader::logicalLine(const QByteArray &line)
{
    if (depth_ > 0) {
        cardBytes_ += line.size();
        if (cardBytes_ > MaxCardBytes) {
            failTooLarge();
            return;
        }
        if (cardIsUtf8_)
            cardIsUtf8_ = isValidUtf8(line);
    }
    const qsizetype colon = valueColon(line);
    if (colon <= 0)
        return; // blank or no content line
    const QByteArrayView head(line.constData(), colon);
    const QByteArrayView value(line.constData() + colon + 1, line.size() - colon - 1);
    // The name, without its group, ends at the first semicolon.
    qsizetype nameEnd = head.indexOf(';');
    if (nameEnd < 0)
        nameEnd = head.size();
    QByteArrayView fullName = head.first(nameEnd).trimmed();
    const qsizetype dot = fullName.lastIndexOf('.');
    const QByteArrayView nameView = dot >= 0 ? fullName.sliced(dot + 1) : fullName;
    if (equalsIgnoringCase(nameView, "BEGIN") && isVCardWord(value)) {
        if (++depth_ == 1) {
            card_.clear();
            cardBytes_ = line.size();
            cardIsUtf8_ = isValidUtf8(line);
        }
        return;
    }
    if (equalsIgnoringCase(nameView, "END") && isVCardWord(value)) {
        if (depth_ > 0 && --depth_ == 0)
            endCard();
        return;
    }
    if (depth_ != 1)
        return; // between cards, or inside an embedded one
    // Each property kept costs more than its bytes: what it costs is charged to the card, so
    // that a card of countless tiny lines is refused as soon as one of many bytes would be.
    if (!charge(PropertyCost))
        return;
    Property property;
    if (dot >= 0)
        property.group = fullName.first(dot).toByteArray().toUpper();
    property.name = nameView.toByteArray().toUpper();
    property.value = value.toByteArray();
    // The parameters: NAME=value lists, or bare types and encodings as vCard 2.1 writes them.
    qsizetype at = nameEnd;
    while (at < head.size()) {
        qsizetype end = at + 1;
        bool quoted = false;
        while (end < head.size() && (head[end] != ';' || quoted)) {
            if (head[end] == '"')
                quoted = !quoted;
            ++end;
        }
        const QByteArray parameter = head.sliced(at + 1, end - at - 1).trimmed().toByteArray();
        at = end;
        if (!charge(ParameterCost))
            return;
        const qsizetype equals = parameter.indexOf('=');
        const QByteArray key = (equals < 0 ? parameter : parameter.left(equals)).trimmed().toUpper();
        if (equals < 0) {
            if (key == "QUOTED-PRINTABLE" || key == "BASE64" || key == "B")
                property.encoding = key;
            else if (!key.isEmpty() && key != "8BIT" && key != "7BIT")
                property.types.append(key);
            continue;
        }
        const QByteArray parameterValue = unquoted(parameter.mid(equals + 1));
        if (key == "TYPE") {
            for (const QByteArray &type : parameterValue.split(',')) {
                if (!charge(ParameterCost))
                    return;
                property.types.append(unquoted(type).toUpper());
            }
        } else if (key == "ENCODING") {
            property.encoding = parameterValue.toUpper();
        } else if (key == "CHARSET") {
            property.charset = parameterValue;
        } else if (key == "X-APPLE-OMIT-YEAR") {
            property.omitYear = parameterValue;
        }
    }
    card_.push_back(std::move(property));
}

void VCardReader::endCard()
{
    CardContact read = contactFromCard(card_, cardIsUtf8_);
    if (read.texts && writtenFor(*read.texts, read.contact))
        read.contact.exact = std::move(read.texts);
    contacts_.push_back(std::move(read.contact));
    card_.clear();
    ++cardsRead_;
}
