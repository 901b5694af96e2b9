/*
 * Compares contacts field by field and checks one entry's round trip: the entry is written as a
 * single vCard, read back, and turned into an entry again. Any difference, or a card that fails to
 * read or reads as other than one contact, aborts the input through FuzzCheck, with both entries
 * and the card in the report.
 */
#include "ContactChecks.h"

#include "FuzzCheck.h"

#include "contacts/ContactTemplates.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"

#include <tuple>

namespace {

// std::tie gives a tuple of references, so two phones compare field by field without copying their
// texts.
auto phoneFields(const ContactPhone &phone)
{
    return std::tie(phone.kind, phone.label, phone.number);
}

bool samePhones(const std::vector<ContactPhone> &a, const std::vector<ContactPhone> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (phoneFields(a[i]) != phoneFields(b[i]))
            return false;
    return true;
}

// Phones are left out of the tie and compared through samePhones, on kind, label and number only.
bool sameContact(const Contact &a, const Contact &b)
{
    return std::tie(a.formattedName, a.familyName, a.givenName, a.street, a.city, a.region, a.postalCode, a.emails,
                    a.birthday, a.anniversary, a.notes, a.others, a.exact)
               == std::tie(b.formattedName, b.familyName, b.givenName, b.street, b.city, b.region, b.postalCode,
                           b.emails, b.birthday, b.anniversary, b.notes, b.others, b.exact)
           && samePhones(a.phones, b.phones);
}

// Each field's UTF-8 is percent-encoded except for spaces, so a line break inside a field cannot
// blur the four lines: "a\nb" shows as "a%0Ab".
QString entryText(const PhoneEntry &entry)
{
    return QStringLiteral("Name %1\nAddress %2\nNotes %3\nPhones %4")
        .arg(entry.Name.toUtf8().toPercentEncoding(" "), entry.Address.toUtf8().toPercentEncoding(" "),
             entry.Notes.toUtf8().toPercentEncoding(" "), entry.Phones.toUtf8().toPercentEncoding(" "));
}

} // namespace

bool SameContacts(const std::vector<Contact> &a, const std::vector<Contact> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameContact(a[i], b[i]))
            return false;
    return true;
}

void CheckEntryComesBackFromVCard(const PhoneEntry &entry)
{
    QByteArray card;
    VCardWriter().append(card, ContactFromEntry(entry));
    VCardReader reader;
    // finish() runs only when feed() accepted the card.
    const bool read = reader.feed(card) && reader.finish();
    FuzzCheck(read, "an exported entry's card reads", reader.error());
    const std::vector<Contact> back = reader.takeContacts();
    // This check must come before back.front(), which an empty vector would make undefined.
    FuzzCheck(back.size() == 1, "an exported entry's card is one contact");
    const PhoneEntry returned = EntryFromContact(back.front());
    FuzzCheck(returned == entry, "an entry exported as a vCard imports as the same entry",
              entryText(entry) + QStringLiteral("\ncame back as\n") + entryText(returned) + QStringLiteral("\nfrom\n")
                  + QString::fromUtf8(card));
}
