#pragma once

#include "book/PhoneEntry.h"
#include "contacts/Contact.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <vector>

class PhoneBookStore;

// Moving the book's entries to other address books and back: the file formats they read,
// the export of the whole book and the import of a contacts file into it.

enum class ExchangeFormat { VCard, GoogleCsv, OutlookCsv };

// The format that a file name's extension asks for: .vcf for vCard, anything else Google's CSV.
ExchangeFormat FormatOfFileName(const QString &fileName);

struct ExportedContacts
{
    QByteArray bytes;
    int written = 0;
    int skipped = 0; // empty entries: no name, and nothing but untouched templates or nothing at all
};

// The book as the format writes it: every entry but the blank ones.
ExportedContacts ExportContacts(const PhoneBookStore &book, ExchangeFormat format);

// Writes an export to path through the same durable replace as the book, so that a file
// that is there is never left half replaced; a new file gets the permissions that the user's
// other saved files get. Returns an empty string on success, otherwise a sentence that says
// why nothing was written.
QString WriteExportFile(const QString &path, const QByteArray &bytes);

// A sentence for the user about a finished export.
QString ExportReport(const ExportedContacts &exported, const QString &path);

// What an import of a contacts file would add to the book, worked out before anything is
// added, so that a refusal leaves the book as it was.
struct ImportPlan
{
    std::vector<PhoneEntry> entries; // to append, in the file's order
    // Contacts equal in all four texts to an entry already in the book, so that importing a file
    // twice adds nothing. Equal contacts within the file are all added, as a book may hold
    // equal entries and its export must come back whole.
    int duplicates = 0;
    int blank = 0;      // contacts with nothing that an entry would hold
    LeftOut leftOut;    // what the contacts held that no text can (photos, sounds, keys)
    QVector<int> unstorable; // indexes of entries with characters that the file's code page cannot store
    // The book holds only the blank entry of a new book, and the import needs its place: the
    // first new entry takes it.
    bool replacesBlankEntry = false;
    QString error; // when not empty, the import must add nothing: why, as a sentence

    // The names of the entries that unstorable lists, for the question put to the user.
    QStringList unstorableNames() const;
};

// Reads the file at path, vCard or CSV as its content shows, and plans its import into the
// book. Reads the file in pieces and stops as soon as the plan exceeds what the book can
// take (its 32,767 entries; a text of more than the file's 65,534 bytes), so a huge or
// broken file costs no more memory than the book could gain. The pieces are of pieceBytes,
// a MiB unless a test cuts the file elsewhere, which changes nothing in the plan.
ImportPlan PlanImport(const QString &path, const PhoneBookStore &book, qint64 pieceBytes = 1024 * 1024);

// How to store the characters of planned entries that the code page cannot store: not at all
// (the import adds nothing), as the nearest letters ("Ł" as "L"), or as "?", as a save would.
enum class UnstorableCharacters { Refuse, Nearest, QuestionMark };

// Stores the unstorable entries of the plan as chosen, so that the book holds what its file
// will hold; with Refuse, the plan adds nothing at all.
void StoreUnstorable(ImportPlan &plan, UnstorableCharacters how);

// Appends the planned entries at the end of the book (in place of a new book's blank entry,
// when the plan says so); returns the index of the first one. The caller marks the book as
// changed.
int ApplyImport(PhoneBookStore &book, const ImportPlan &plan);

// A sentence for the user about a finished import: how many contacts were added, and how
// many were skipped and why.
QString ImportReport(const ImportPlan &plan, const QString &path);
