/*
 * Fits the generic sync to a book kept in folders: the state file lives in the save folder, and
 * SyncBookInFolders hands SyncBook hooks that save the book and the state there, read the clock in
 * UTC and pass progress on.
 */
#include "sync/SyncedBookFile.h"

#include "book/BookFile.h"
#include "platform/BookLocation.h"

#include <QDir>

QString SyncStatePath(const BookFolders &folders)
{
    return QDir(folders.saveTo).filePath(SyncStateFileName);
}

QString SetUpSync(SyncState &state, const QString &statePath, const SyncSettings &settings)
{
    // Only a change of address book drops the cards and the token; a new user or certificate for
    // the same one keeps them.
    if (settings.addressBook != state.settings.addressBook) {
        state.cards.clear();
        state.syncToken.clear();
    }
    state.settings = settings;
    return WriteSyncState(statePath, state);
}

SyncReport SyncBookInFolders(PhoneBookStore &book, const BookFolders &folders, SyncState &state, AddressBookServer &server,
                             const std::function<bool(int done, int total)> &progress)
{
    const QString statePath = SyncStatePath(folders);
    SyncHooks hooks;
    // The hooks capture book, folders and statePath by reference, so they are valid only until
    // SyncBook returns.
    hooks.saveBook = [&book, &folders]() {
        const BookFileResult saved = SaveBookInto(book, folders);
        // A book changed on disk is reported with this message, not as the save's own error.
        if (saved.outcome == BookFileOutcome::ChangedOnDisk)
            return QStringLiteral("PhoneBook.dat was changed by another program during the sync; the book was not "
                                  "changed, and the next sync takes up the work.");
        return saved.saved() ? QString() : saved.error;
    };
    hooks.saveState = [&statePath](const SyncState &written) { return WriteSyncState(statePath, written); };
    hooks.now = []() { return QDateTime::currentDateTimeUtc(); };
    hooks.progress = progress;
    return SyncBook(book, state, server, hooks);
}
