#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A change the book sends replaces a card that another program wrote, and that card may hold
// what no entry can: a photo, a location, a phone's own X- properties. The change keeps them:
// the card sent is the entry's card with the server card's properties that the book does not
// read added as they were written, groups and labels with them. The properties the book reads
// are the entry's alone, so that what the user removed in the book goes from the server too;
// the server card's version line, product, UID (the entry's card has the same) and revision
// are the entry's card's.
QByteArray WithKeptProperties(const QByteArray &entryCard, QByteArrayView serverCard);
