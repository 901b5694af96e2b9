#pragma once

#include "sync/AddressBookServer.h"
#include "sync/SyncState.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class PhoneBookStore;

// A two-way sync of the book with its address book, three ways: what each side holds now is
// compared with what both held at the end of the last sync (the state).
// - Added, changed or removed on one side: the same is done on the other.
// - Changed on both: a conflict. Both versions are kept: the address book's is added to the
//   book as a second entry whose notes say where and when it came from, and the book's is
//   sent to the address book. Two equal versions are no conflict.
// - Removed on one side and changed on the other: the changed one is kept on both.
// - Added on both sides alike (a first sync, or one interrupted after a card was sent):
//   the entry and the card are paired, not duplicated.
// - A card changed on the server after it was listed (412) is never overwritten: the sync
//   lists and compares again, a few rounds at most, and otherwise leaves it to the next.
// - A sync token (RFC 6578) is kept only from a listing after which the sync wrote nothing,
//   so that the next listing misses no change another client made meanwhile.
//
// The book's changes are saved first, then the state; each request to the server is
// recorded in the state as it is answered, written in batches. A sync stopped anywhere
// leaves both sides whole, and the next one finishes the work without loss or duplicate:
// whatever was done but not yet recorded is found again by the comparison.
struct SyncCounts
{
    int added = 0;
    int changed = 0;
    int removed = 0;

    bool any() const { return added || changed || removed; }
};

struct SyncReport
{
    SyncCounts inBook;
    SyncCounts onServer;
    int conflicts = 0;
    QStringList notStored; // cards the book could not take as they are, each named, with why
    bool leftForNextSync = false; // cards kept changing on the server during the sync
    QString error;         // the sync stopped: why; what was done until then is recorded

    bool ok() const { return error.isEmpty(); }
};

struct SyncHooks
{
    // Saves the book as it now is; an empty string, or why it was not saved.
    std::function<QString()> saveBook;
    // Writes the state durably; an empty string, or why it was not written.
    std::function<QString(const SyncState &)> saveState;
    std::function<QDateTime()> now;
    // Told of each answered request; returns false to stop the sync.
    std::function<bool(int done, int total)> progress;
};

SyncReport SyncBook(PhoneBookStore &book, SyncState &state, AddressBookServer &server, const SyncHooks &hooks);

// One sentence a side for the user: what was added, changed and removed, conflicts, and
// cards not stored as they are.
QString SyncReportText(const SyncReport &report);
