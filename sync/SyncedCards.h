#pragma once

#include "book/PhoneEntry.h"
#include "sync/SyncState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Between the book's entries and the address book's cards, through the vCard mapping of
// the export and import (VCardWriter.h, VCardReader.h, ContactTemplates.h).

// The entry's card as the export writes it, but under uid (a card keeps the UID it has on
// the server when the book changes it). An empty uid keeps the one the export gives.
QByteArray CardOfEntry(const PhoneEntry &entry, const QString &uid = {});

// The digest of the contact that an entry holds, however its texts are laid out: an entry
// typed in the book and the same contact written by a phone have the same.
QByteArray ContactDigestOf(const PhoneEntry &entry);

// The UID that the export gives the entry's card.
QString ExportedUid(const PhoneEntry &entry);

// The UID of a card: its UID property's value, empty when it has none.
QString UidOfCard(QByteArrayView card);

// The entry that importing the card would add, as the book's file stores it (characters
// its code page lacks as "?"). Nothing, with problem saying why, when the bytes hold no
// card, or a card whose texts the file cannot hold. storedExactly tells whether any
// character became "?".
std::optional<PhoneEntry> EntryOfCard(QByteArrayView card, QString *problem, bool *storedExactly);
