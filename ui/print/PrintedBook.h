#pragma once

#include <QDate>

class PhoneBookStore;
class QPagedPaintDevice;
struct PhoneEntry;

// The book on paper, painted on any paged device: the print preview's printer, a printer,
// or a PDF writer. Text is drawn as text, so that a PDF of it can be searched and copied.
// Each page's foot gives its number and the date it was printed on. Both return the
// number of pages, and keep no more than one page in memory however long the printout.

// The phone list to keep beside the telephone: every entry's name and phone numbers, in
// the book's order, in two columns with a rule between entries; an entry is never split
// across pages unless it is taller than a page.
int PrintPhoneList(const PhoneBookStore &book, QPagedPaintDevice &device, const QDate &printedOn);

// One entry: its name and all three of its texts, whole, over as many pages as they take.
int PrintEntry(const PhoneEntry &entry, QPagedPaintDevice &device, const QDate &printedOn);
