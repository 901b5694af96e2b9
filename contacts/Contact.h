#pragma once

#include "book/PhoneEntry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// A contact as other address books hold it: named fields, where the book's entries have
// four free texts. The exchange formats (vCard, Google's and Outlook's CSV) read and write
// contacts; ContactTemplates.h turns them into entries written from the editor's
// templates, and entries back into contacts.

// A telephone number and what kind of number it is.
struct ContactPhone
{
    enum class Kind { Home, Cell, Work, Pager, Fax, Other };
    Kind kind = Kind::Other;
    // With Kind::Other: the other program's name for it ("Main", "Zweithandy"), may be empty;
    // with the other kinds: a note on the number ("Ann"), written after it in brackets.
    QString label;
    QString number;

    bool operator==(const ContactPhone &other) const
    {
        return kind == other.kind && label == other.label && number == other.number;
    }
};

// What a card held that no text can: counted, so that the import can say what it left out.
struct LeftOut
{
    int photos = 0;
    int sounds = 0;
    int keys = 0;

    LeftOut &operator+=(const LeftOut &other)
    {
        photos += other.photos;
        sounds += other.sounds;
        keys += other.keys;
        return *this;
    }
    bool any() const { return photos + sounds + keys > 0; }
};

struct Contact
{
    QString formattedName; // the book's Name; vCard's FN
    QString familyName;    // vCard's N, split from "Last, First" or the whole name
    QString givenName;

    std::vector<ContactPhone> phones;
    QString street; // the home address; lines joined by CR LF
    QString city;
    QString region;
    QString postalCode;
    QStringList emails;

    // "YYYY-MM-DD" when the text reads as a date, "--MM-DD" without a year; empty when absent.
    QString birthday;
    QString anniversary;
    QString notes; // CR LF between lines

    // Fields the templates have no place for, each with its label (vCard's property or
    // X-ABLabel, the CSV column; empty for a text without one): they go under "Other:".
    std::vector<std::pair<QString, QString>> others;

    // The entry whole, when the contact carries the book's own texts (X-TAVORINE-*):
    // importing it gives back that entry byte for byte.
    std::optional<PhoneEntry> exact;
    // Which texts of exact the fields would not give back (OwnText bits), where the contact
    // was read from an entry; a card carries only those.
    std::optional<quint8> ownTexts;

    LeftOut leftOut;
};

// Whether two contacts hold the same in every field (what they carry whole aside).
inline bool SameFields(const Contact &a, const Contact &b)
{
    return a.formattedName == b.formattedName && a.familyName == b.familyName && a.givenName == b.givenName
           && a.phones == b.phones && a.street == b.street && a.city == b.city && a.region == b.region
           && a.postalCode == b.postalCode && a.emails == b.emails && a.birthday == b.birthday
           && a.anniversary == b.anniversary && a.notes == b.notes && a.others == b.others;
}
