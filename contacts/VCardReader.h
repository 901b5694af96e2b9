#pragma once

#include "contacts/Contact.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// Reads vCard 2.1, 3.0 and 4.0 as phones and address books write them: a byte-order mark;
// LF, CR LF or CR line ends; folded lines; QUOTED-PRINTABLE values with soft line breaks and
// a CHARSET; bare types (TEL;CELL;VOICE) and TYPE lists in every form; names in any case;
// VERSION anywhere in a card; group prefixes with their X-ABLabel. A card that is not UTF-8
// is read as Windows-1252. Properties that an entry has no place for (photos, unknown X-
// properties) are passed over.
//
// The bytes may come in pieces of any size, so that a large file is read in a bounded
// amount of memory: each finished card is a contact at once, and only the card being read
// is held.
class VCardReader
{
public:
    // A card of more bytes than this is refused: it cannot be an entry the book could hold.
    static constexpr qsizetype MaxCardBytes = 32 * 1024 * 1024;

    // Reads the next piece of the file. False once the file has proved unreadable; error()
    // then says why.
    bool feed(QByteArrayView bytes);
    // The file has ended: false when it ends inside a card.
    bool finish();

    // The contacts of the cards read so far, handed over once.
    std::vector<Contact> takeContacts()
    {
        std::vector<Contact> taken = std::move(contacts_);
        contacts_.reserve(taken.capacity()); // room for as many as last time, without growing step by step
        return taken;
    }
    qsizetype cardsRead() const { return cardsRead_; }
    const QString &error() const { return error_; }

    struct Property
    {
        QByteArray group;   // upper case, without its dot
        QByteArray name;    // upper case
        QByteArrayList types; // upper case, from TYPE= and bare parameters
        QByteArray encoding;  // upper case: QUOTED-PRINTABLE, B, BASE64, or empty
        QByteArray charset;
        QByteArray omitYear;  // Apple's X-APPLE-OMIT-YEAR
        QByteArray value;     // as written, after unfolding
    };

private:
    void line(QByteArrayView physical);
    void logicalLine(const QByteArray &line);
    void endCard();
    bool fail(const QString &error);
    bool failTooLarge();
    // Whether what the card holds, with the line being put together, stays within MaxCardBytes.
    bool withinLimit();
    // Adds what a kept property or parameter costs beyond its bytes to the card's size.
    bool charge(qsizetype bytes);

    // A property as held costs about this much besides its bytes, and each parameter this.
    static constexpr qsizetype PropertyCost = 256;
    static constexpr qsizetype ParameterCost = 64;

    QByteArray pending_;      // an unfinished physical line from the pieces before
    QByteArray logical_;      // the logical line being unfolded
    bool logicalIsQuotedPrintable_ = false;
    bool startOfFile_ = true; // a byte-order mark may come first
    bool afterCarriageReturn_ = false; // the last piece ended with a CR, whose LF may come next
    int depth_ = 0;           // nesting of BEGIN:VCARD (vCard 2.1 may embed an AGENT card)
    qsizetype cardBytes_ = 0;
    bool cardIsUtf8_ = true;
    std::vector<Property> card_;
    std::vector<Contact> contacts_;
    qsizetype cardsRead_ = 0;
    QString error_;
};

// Whether a property of this name (upper case, without its group) gives a contact anything:
// photos, sounds, keys, revisions and unknown X- properties do not, nor X-ABLabel, which only
// labels the others of its group.
bool VCardPropertyIsRead(const QByteArray &name);

// Whether a file's first bytes begin a vCard (after a byte-order mark and blank lines).
bool LooksLikeVCard(QByteArrayView firstBytes);
