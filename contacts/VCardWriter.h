#pragma once

#include "contacts/Contact.h"

#include <QByteArray>

#include <vector>

// The contacts as one vCard 3.0 file (RFC 2426), as phones and other address books read it:
// UTF-8 without a byte-order mark, CR LF line ends, VERSION right after BEGIN, lines folded
// at 75 octets without splitting a character, text values escaped, N and ADR by component.
// Each card has a UID drawn from its entry's own texts, so an unchanged entry keeps its UID
// from one export to the next. A contact that carries its entry whole (Contact::exact) also
// carries its texts in X-TAVORINE-PHONES, -ADDRESS and -NOTES, from which an import gives
// the entry back byte for byte.
QByteArray WriteVCards(const std::vector<Contact> &contacts);

// Appends one contact's card to out, so that a large export is written card by card.
void AppendVCard(QByteArray &out, const Contact &contact);
