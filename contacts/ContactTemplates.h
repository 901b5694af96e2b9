#pragma once

#include "contacts/Contact.h"
#include "book/PhoneEntry.h"

#include <QString>

// Between the book's entries, four free texts mostly written from the editor's templates
// (EntryTemplates.h), and contacts with named fields (Contact.h).
//
// An entry becomes a contact by its captions: a line that begins with a caption gives that
// field the rest of the line, or when the rest is empty, the lines below it up to the next
// caption. A phone or e-mail line may hold several values apart by commas, semicolons or
// " / ", each with a note in brackets ("555-0101 (Ann)"). "BirthDay:" and "Anniversry:"
// give dates when they read as one. Lines of the phones text under no caption that hold a
// number are numbers of no kind; lines of the address text under no caption are the street.
// Under "Other:", "Label: number" is a number with its label and "Label: text" a field with
// its label. Everything below "Notes:" is the notes, whatever captions it holds; what no
// field takes (a date that is no date, a phones-text line with no number) goes there too.
//
// A contact becomes an entry exactly as if typed into the editor from its templates: each
// one-line value after its caption on the caption's line ("Home Phone: +1 555 0100"), values
// of several lines on the lines below their caption, numbers and fields that no caption takes
// under "Other:" with their label, the notes under "Notes:". So a contact read from an entry
// gives that entry's fields again: a trip through any format is a fixed point.
//
// The contact carries its entry whole (Contact::exact) only where its fields alone would not
// give the entry back byte for byte; an entry written from the templates needs none.

Contact ContactFromEntry(const PhoneEntry &entry);
PhoneEntry EntryFromContact(const Contact &contact);
// The contact's fields alone, without the entry whole where they would not give it back.
Contact FieldsOfEntry(const PhoneEntry &entry);

// The entry's texts, as bits of a set.
enum OwnText : quint8 { OwnName = 1, OwnPhones = 2, OwnAddress = 4, OwnNotes = 8 };
// The texts of the contact's exact entry that its fields would not give back byte for byte
// (or that hold what a text value cannot carry); none when it carries no entry.
quint8 OwnTexts(const Contact &contact);

// An empty name and nothing but untouched templates: nothing that a contact would hold.
bool IsBlankEntry(const PhoneEntry &entry);
// The same for a contact read from an entry: no name and no field.
bool IsBlankContact(const Contact &contact);

// Whether a text holds a control character that a vCard text value cannot carry: anything
// below a blank but tabs and CR LF pairs.
bool HasControlCharacters(const QString &text);

// Whether a name is a company's written with its legal form after a comma ("Acme
// Plumbing, Inc."), which is not split into family and given names.
bool IsCompanyName(const QString &name);
