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
    QString label; // with Kind::Other: the other program's name for it ("Main", "iPhone"), may be empty
    QString number;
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
    // X-ABLabel, the CSV column): they go under "Other:".
    std::vector<std::pair<QString, QString>> others;

    // The entry whole, when the contact carries the book's own texts (X-TAVORINE-*):
    // importing it gives back that entry byte for byte.
    std::optional<PhoneEntry> exact;
};
