#pragma once

#include "contacts/Contact.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>

#include <vector>

// The contacts as one vCard 3.0 file (RFC 2426), as phones and other address books read it:
// UTF-8 without a byte-order mark, CR LF line ends, VERSION right after BEGIN, lines folded
// at 75 octets without splitting a character, text values escaped, N and ADR by component.
// Each field goes where other address books look for it: numbers as TEL with their kind
// (a fax as a home fax), a label or note as the group's X-ABLabel, a birthday without a
// year as Apple writes it, the anniversary in each of the forms khard, Evolution and Apple
// read, company, title, nickname, web page, IM and categories as their own properties, any
// other labelled field as X-TAVORINE-OTHER.
//
// Each card has a UID drawn from its entry's own texts (and how many equal entries came
// before it), so an unchanged entry keeps its UID from one export to the next and no two
// cards of a file share one. A contact that carries its entry whole (Contact::exact) also
// carries those of its texts that its fields do not give back (X-TAVORINE-NAME, -PHONES,
// -ADDRESS, -NOTES), from which an import gives the entry back byte for byte as long as the
// card's other properties are still those written for them.
class VCardWriter
{
public:
    // Appends one contact's card to out, so that a large export is written card by card.
    void append(QByteArray &out, const Contact &contact);

private:
    QHash<QUuid, int> uidsGiven_; // how many cards of equal texts came before
};

QByteArray WriteVCards(const std::vector<Contact> &contacts);
