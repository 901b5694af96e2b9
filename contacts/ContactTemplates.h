#pragma once

#include "contacts/Contact.h"
#include "book/PhoneEntry.h"

#include <QString>

// Between the book's entries, four free texts mostly written from the editor's templates
// (EntryTemplates.h), and contacts with named fields (Contact.h).
//
// An entry becomes a contact by its captions: a line that begins with a caption gives that
// field the rest of the line, or when the rest is empty, the non-empty lines below it up to
// the next caption. "BirthDay:" and "Anniversry:" give dates when they read as one. What no
// field takes ("Other:", "Notes:", a date that is no date, every line under no caption) goes
// into the notes, captions kept, in the order of the texts. Template lines left empty give
// nothing. The contact keeps the entry whole besides, for formats that can carry it back.
//
// A contact becomes an entry exactly as if typed into the editor from its templates: each
// one-line value after its caption on the caption's line ("Home Phone: +1 555 0100"), values
// of several lines on the lines below their caption, numbers and fields that no caption takes
// under "Other:" with their label. A contact that carries an entry whole gives that entry.

Contact ContactFromEntry(const PhoneEntry &entry);
PhoneEntry EntryFromContact(const Contact &contact);

// An empty name and nothing but untouched templates: nothing that a contact would hold.
bool IsBlankEntry(const PhoneEntry &entry);
// The same for a contact read from an entry: no name and no field.
bool IsBlankContact(const Contact &contact);

// The date that a text names, as "YYYY-MM-DD", or "--MM-DD" when it has no year; empty when
// the text reads as no date. Takes the ISO forms (1980-05-17, 19800517, --05-17, --0517,
// with or without a time after them), the US form the book's users type (5/17/1980), the
// dotted European one (17.05.1980) and month names (May 17, 1980; 17 May 1980).
QString ReadDate(const QString &text);
