/*
 * Builds a list of contacts, each with a row tag and the cells expected under Google's and
 * Outlook's CSV columns. Their values contain commas, quotes, backslashes, CR LF, characters
 * beyond one code page, leading blanks and a formula-like number. Google's cells number phones,
 * e-mails, events and custom fields in the contact's own order. Outlook's cells give one column to
 * each kind, and what has no column is appended to Notes as "label: value" lines.
 */
#pragma once

// Contacts whose fields a CSV file must carry exactly, and the cells Google's and
// Outlook's columns hold for each. A column not named for a contact is empty.

#include "contacts/Contact.h"

#include <QString>

#include <utility>
#include <vector>

using Cells = std::vector<std::pair<QString, QString>>;

// Each Cells element pairs a column header with the text expected in that column.
struct TrickyContact
{
    const char *tag;
    Contact contact;
    Cells google;
    Cells outlook;
};

// Takes the number before the optional label, but the braced list passes kind, label and number in
// that order.
inline ContactPhone Phone(ContactPhone::Kind kind, const QString &number, const QString &label = {})
{
    return {kind, label, number};
}

inline std::vector<TrickyContact> TrickyContacts()
{
    using Kind = ContactPhone::Kind;
    std::vector<TrickyContact> contacts;

    {
        Contact c;
        c.formattedName = QStringLiteral("O'Brien, Mary \"Molly\"");
        c.familyName = QStringLiteral("O'Brien");
        c.givenName = QStringLiteral("Mary \"Molly\"");
        // The comma sits inside the phone number itself.
        c.phones = {Phone(Kind::Home, QStringLiteral("+1 (555) 010-0100")), Phone(Kind::Cell, QStringLiteral("555,0101"))};
        c.emails = {QStringLiteral("molly@example.com")};
        // The C++ escapes give the note two backslashes before "server" and one before "share".
        c.notes = QStringLiteral("Likes \"tea\", not coffee; \\\\server\\share");
        // Google labels the Cell kind "Mobile" and this e-mail "Home". Outlook puts the same
        // values in Home Phone, Mobile Phone and E-mail Address.
        contacts.push_back({"commas, quotes, backslashes", c,
                            {{"First Name", c.givenName}, {"Last Name", c.familyName}, {"File As", c.formattedName},
                             {"Notes", c.notes}, {"E-mail 1 - Label", "Home"}, {"E-mail 1 - Value", c.emails[0]},
                             {"Phone 1 - Label", "Home"}, {"Phone 1 - Value", c.phones[0].number},
                             {"Phone 2 - Label", "Mobile"}, {"Phone 2 - Value", c.phones[1].number}},
                            {{"First Name", c.givenName}, {"Last Name", c.familyName},
                             {"Home Phone", c.phones[0].number}, {"Mobile Phone", c.phones[1].number},
                             {"E-mail Address", c.emails[0]}, {"Notes", c.notes}}});
    }
    {
        Contact c;
        c.formattedName = QStringLiteral("Smith, John");
        c.familyName = QStringLiteral("Smith");
        c.givenName = QStringLiteral("John");
        // The street holds a semicolon and a CR LF, and both must arrive unchanged in one cell.
        c.street = QStringLiteral("12 Main St; rear\r\nApt 4");
        c.city = QStringLiteral("Springfield");
        c.region = QStringLiteral("IL");
        c.postalCode = QStringLiteral("62704");
        // The notes contain an empty line and end with CR LF, and neither may be dropped.
        c.notes = QStringLiteral("line one\r\nline two\r\n\r\nline four, \"quoted\"\r\n");
        contacts.push_back({"CR LF in notes and street", c,
                            {{"First Name", "John"}, {"Last Name", "Smith"}, {"File As", c.formattedName},
                             {"Notes", c.notes}, {"Address 1 - Label", "Home"}, {"Address 1 - Street", c.street},
                             {"Address 1 - City", c.city}, {"Address 1 - Region", c.region},
                             {"Address 1 - Postal Code", c.postalCode}},
                            {{"First Name", "John"}, {"Last Name", "Smith"}, {"Home Street", c.street},
                             {"Home City", c.city}, {"Home State", c.region}, {"Home Postal Code", c.postalCode},
                             {"Notes", c.notes}}});
    }
    {
        Contact c;
        c.formattedName = QStringLiteral("Müller, Jürgen");
        c.familyName = QStringLiteral("Müller");
        c.givenName = QStringLiteral("Jürgen");
        c.city = QStringLiteral("Zürich");
        c.phones = {Phone(Kind::Work, QStringLiteral("+41 44 000 00 00"))};
        // Characters only Windows-1252 of the 8-bit code pages has, and one it has not.
        c.notes = QStringLiteral("€ 5 – “quoted” ‘single’ … Œuvre ™ š ž Ÿ ƒ † • and 日本");
        // The Work kind is labelled "Work" for Google and goes under "Business Phone" for Outlook.
        contacts.push_back({"accented and Windows-1252 characters", c,
                            {{"First Name", c.givenName}, {"Last Name", c.familyName}, {"File As", c.formattedName},
                             {"Notes", c.notes}, {"Phone 1 - Label", "Work"}, {"Phone 1 - Value", c.phones[0].number},
                             {"Address 1 - Label", "Home"}, {"Address 1 - City", c.city}},
                            {{"First Name", c.givenName}, {"Last Name", c.familyName},
                             {"Business Phone", c.phones[0].number}, {"Home City", c.city}, {"Notes", c.notes}}});
    }
    {
        Contact c;
        c.formattedName = QStringLiteral("Grandma");
        c.familyName = QStringLiteral("Grandma");
        c.phones = {Phone(Kind::Home, QStringLiteral("555 0200"))};
        // The family name goes under First Name, and Last Name and File As stay empty.
        contacts.push_back({"a name with no comma, all else empty", c,
                            {{"First Name", "Grandma"}, {"Phone 1 - Label", "Home"}, {"Phone 1 - Value", "555 0200"}},
                            {{"First Name", "Grandma"}, {"Home Phone", "555 0200"}}});
    }
    {
        Contact c;
        c.formattedName = QStringLiteral("Lee, Ann");
        c.familyName = QStringLiteral("Lee");
        c.givenName = QStringLiteral("Ann");
        // Seven phones: two Home, one each of Work, Cell, Pager and Fax, and an Other labelled
        // "Main". Google lists all seven, with Fax as "Home Fax" and Other under its own label.
        c.phones = {Phone(Kind::Home, QStringLiteral("1")),  Phone(Kind::Home, QStringLiteral("2")),
                    Phone(Kind::Work, QStringLiteral("3")),  Phone(Kind::Cell, QStringLiteral("4")),
                    Phone(Kind::Pager, QStringLiteral("5")), Phone(Kind::Fax, QStringLiteral("6")),
                    Phone(Kind::Other, QStringLiteral("7"), QStringLiteral("Main"))};
        c.emails = {QStringLiteral("a@example.com"), QStringLiteral("b@example.com"), QStringLiteral("c@example.com"),
                    QStringLiteral("d@example.com")};
        c.notes = QStringLiteral("call after six");
        contacts.push_back({"several phones and e-mail addresses", c,
                            {{"First Name", "Ann"}, {"Last Name", "Lee"}, {"File As", c.formattedName},
                             {"Notes", c.notes},
                             {"E-mail 1 - Label", "Home"}, {"E-mail 1 - Value", "a@example.com"},
                             {"E-mail 2 - Label", "Home"}, {"E-mail 2 - Value", "b@example.com"},
                             {"E-mail 3 - Label", "Home"}, {"E-mail 3 - Value", "c@example.com"},
                             {"E-mail 4 - Label", "Home"}, {"E-mail 4 - Value", "d@example.com"},
                             {"Phone 1 - Label", "Home"}, {"Phone 1 - Value", "1"},
                             {"Phone 2 - Label", "Home"}, {"Phone 2 - Value", "2"},
                             {"Phone 3 - Label", "Work"}, {"Phone 3 - Value", "3"},
                             {"Phone 4 - Label", "Mobile"}, {"Phone 4 - Value", "4"},
                             {"Phone 5 - Label", "Pager"}, {"Phone 5 - Value", "5"},
                             {"Phone 6 - Label", "Home Fax"}, {"Phone 6 - Value", "6"},
                             {"Phone 7 - Label", "Main"}, {"Phone 7 - Value", "7"}},
                            // Outlook has one place for each kind and one other phone; the
                            // rest go into the notes.
                            {{"First Name", "Ann"}, {"Last Name", "Lee"}, {"Home Phone", "1"}, {"Other Phone", "2"},
                             {"Business Phone", "3"}, {"Mobile Phone", "4"}, {"Pager", "5"}, {"Home Fax", "6"},
                             {"E-mail Address", "a@example.com"}, {"E-mail 2 Address", "b@example.com"},
                             {"E-mail 3 Address", "c@example.com"},
                             {"Notes", "call after six\r\nMain: 7\r\nE-mail: d@example.com"}}});
    }
    {
        Contact c;
        c.formattedName = QStringLiteral("Acme Plumbing, Inc.");
        c.familyName = QStringLiteral("Acme Plumbing");
        c.givenName = QStringLiteral("Inc.");
        c.birthday = QStringLiteral("1970-05-10");
        // This anniversary has no year. Google keeps it as an event, while Outlook writes it into
        // Notes as "June 15".
        c.anniversary = QStringLiteral("--06-15");
        // Google numbers these label/value pairs as custom fields. For Outlook each becomes a
        // "label: value" line in Notes, after the anniversary, and a value's own CR LF is kept.
        c.others = {{QStringLiteral("Other"), QStringLiteral("gate code 1234")},
                    {QStringLiteral("Work Address"), QStringLiteral("1 Dock Rd\r\nPortsmouth")}};
        contacts.push_back({"dates and fields with no place", c,
                            {{"First Name", "Inc."}, {"Last Name", "Acme Plumbing"}, {"File As", c.formattedName},
                             {"Birthday", "1970-05-10"}, {"Event 1 - Label", "Anniversary"},
                             {"Event 1 - Value", "--06-15"}, {"Custom Field 1 - Label", "Other"},
                             {"Custom Field 1 - Value", "gate code 1234"}, {"Custom Field 2 - Label", "Work Address"},
                             {"Custom Field 2 - Value", "1 Dock Rd\r\nPortsmouth"}},
                            {{"First Name", "Inc."}, {"Last Name", "Acme Plumbing"}, {"Birthday", "1970-05-10"},
                             {"Notes", "Anniversary: June 15\r\nOther: gate code 1234\r\nWork Address: 1 Dock Rd\r\nPortsmouth"}}});
    }
    {
        Contact c;
        c.formattedName = QStringLiteral("Edges");
        c.familyName = QStringLiteral("Edges");
        // The leading blanks and the tab must survive.
        c.notes = QStringLiteral("  indented\r\n\ttabbed");
        // "=1+2" is expected unchanged in both formats.
        c.phones = {Phone(Kind::Cell, QStringLiteral("=1+2"))};
        contacts.push_back({"blanks at the edges, a formula-like number", c,
                            {{"First Name", c.familyName}, {"Notes", c.notes}, {"Phone 1 - Label", "Mobile"},
                             {"Phone 1 - Value", "=1+2"}},
                            {{"First Name", c.familyName}, {"Mobile Phone", "=1+2"}, {"Notes", c.notes}}});
    }
    {
        Contact c; // an entry with nothing in it still has its row
        // Both cell lists are empty, so every column of this row is expected to be empty.
        contacts.push_back({"empty", c, {}, {}});
    }
    return contacts;
}
