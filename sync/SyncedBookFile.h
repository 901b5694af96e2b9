#pragma once

#include "sync/BookSync.h"

#include <functional>

struct BookFolders;

// The sync of a book kept in its folders, as the command line and the window both run it:
// the book saved through SaveBookInto, its state beside it in PhoneBook.sync.

QString SyncStatePath(const BookFolders &folders);

// Sets the book up to sync with settings.addressBook as settings.user and writes the state
// to statePath. Another address book holds none of the state's cards: its first sync pairs
// equal contacts afresh. An empty string, or why nothing was written.
QString SetUpSync(SyncState &state, const QString &statePath, const SyncSettings &settings);

// Syncs the book, read from folders.readFrom, and saves it into folders.saveTo. progress is
// told of each answered request and returns false to stop the sync.
SyncReport SyncBookInFolders(PhoneBookStore &book, const BookFolders &folders, SyncState &state, AddressBookServer &server,
                             const std::function<bool(int done, int total)> &progress = {});
