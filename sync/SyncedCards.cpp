/*
 * Moves between the book's entries and vCards through the export's writer and the import's reader.
 * It puts a server's UID into an exported card, finds the UID in any card, and cuts an entry down
 * to what the book's file can store. ContactDigestOf passes an entry through the contact mapping
 * and back, so entries laid out differently that map to one contact digest alike.
 */
#include "sync/SyncedCards.h"

#include "book/BookFormat.h"
#include "contacts/ContactTemplates.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"
#include "platform/AnsiCodePage.h"

namespace {

// The UID's line in a card the export writes.
constexpr QByteArrayView UidLineStart = "\r\nUID:";

QByteArray stored(const QString &text, bool *exact)
{
    // The buffer is sized for the worst case and cut to what encodeInto wrote; exact is only ever
    // set to false, so the caller sets it true first.
    QByteArray bytes(text.size() * AnsiCodePage::maxBytesPerCodeUnit(), Qt::Uninitialized);
    bytes.truncate(AnsiCodePage::encodeInto(bytes.data(), text) - bytes.data());
    if (!AnsiCodePage::canEncode(text))
        *exact = false;
    return bytes;
}

// A content line folded at 75 octets, as the export folds its own (UIDs are ASCII).
QByteArray foldedLine(const QByteArray &line)
{
    QByteArray out;
    // The first line takes 75 octets and each later one 74 after its leading space, so every
    // physical line is 75 long: a 160-byte line gives 75, then " "+74, then " "+11.
    for (qsizetype at = 0; at < line.size(); at += at == 0 ? 75 : 74) {
        if (at > 0)
            out.append("\r\n ");
        out.append(line.mid(at, at == 0 ? 75 : 74));
    }
    return out;
}

} // namespace

QByteArray CardOfEntry(const PhoneEntry &entry, const QString &uid)
{
    QByteArray card;
    VCardWriter().append(card, ContactFromEntry(entry));
    if (uid.isEmpty())
        return card;
    // Adding 2 skips the CRLF, so the replaced span begins at "UID:" and ends before the next line
    // break.
    const qsizetype start = card.indexOf(UidLineStart) + 2;
    const qsizetype end = card.indexOf("\r\n", start);
    return card.replace(start, end - start, foldedLine("UID:" + uid.toUtf8()));
}

QByteArray ContactDigestOf(const PhoneEntry &entry)
{
    Contact contact = ContactFromEntry(entry);
    // exact is cleared so that the entry is rebuilt from the contact's fields alone before it is
    // digested.
    contact.exact.reset();
    return DigestOf(EntryFromContact(contact)).whole;
}

QString ExportedUid(const PhoneEntry &entry)
{
    return UidOfCard(CardOfEntry(entry));
}

QString UidOfCard(QByteArrayView card)
{
    // Unfolded, the UID's line begins with UID (perhaps after a group) and its value follows
    // the parameters' colon.
    QByteArray unfolded = card.toByteArray();
    // Folds are undone for CRLF and bare LF, with a space or a tab after them.
    unfolded.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    // Splitting on '\n' leaves a '\r' at each line's end, which trimmed() drops from the value:
    // "item1.uid;VALUE=text:abc\r" becomes name "uid", which matches UID, and value "abc".
    for (const QByteArray &line : unfolded.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        QByteArray name = line.left(colon);
        if (const qsizetype semicolon = name.indexOf(';'); semicolon >= 0)
            name.truncate(semicolon);
        if (const qsizetype dot = name.indexOf('.'); dot >= 0)
            name.remove(0, dot + 1);
        if (name.trimmed().toUpper() == "UID")
            return QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return {};
}

std::optional<PhoneEntry> EntryOfCard(QByteArrayView card, QString *problem, bool *storedExactly)
{
    *storedExactly = true;
    VCardReader reader;
    if (!reader.feed(card) || !reader.finish()) {
        *problem = reader.error();
        return std::nullopt;
    }
    std::vector<Contact> contacts = reader.takeContacts();
    // Zero cards and more than one are both refused.
    if (contacts.size() != 1) {
        *problem = QStringLiteral("it holds %1 cards, not one").arg(contacts.size());
        return std::nullopt;
    }
    PhoneEntry entry = EntryFromContact(contacts.front());
    if (IsBlankEntry(entry)) {
        *problem = QStringLiteral("it holds nothing that an entry would hold");
        return std::nullopt;
    }
    for (QString *text : {&entry.Name, &entry.Address, &entry.Notes, &entry.Phones}) {
        // Encoding and decoding each text again turns characters the code page lacks into "?", and
        // the size is checked in code-page bytes against MaxTextBytes.
        const QByteArray bytes = stored(*text, storedExactly);
        if (bytes.size() > MaxTextBytes) {
            *problem = QStringLiteral("its texts take more than the %1 bytes an entry's text may hold").arg(MaxTextBytes);
            return std::nullopt;
        }
        *text = AnsiCodePage::toUnicode(bytes);
    }
    return entry;
}
