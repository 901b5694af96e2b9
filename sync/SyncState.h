#pragma once

#include "book/PhoneEntry.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <array>
#include <vector>

// What a book and its address book held at the end of their last sync, with the settings
// of that sync, kept beside the book (PhoneBook.sync). Entries have no identity of their
// own in the book: each synced card is paired with its entry by the entry's texts and
// position as they were then (EntryPairing.h), which the state keeps as digests.

// Digests of an entry's texts, so that the state holds no contact's words.
struct EntryDigest
{
    QByteArray whole;                 // of the four texts together
    std::array<QByteArray, 4> texts;  // Name, Address, Notes, Phones each

    friend bool operator==(const EntryDigest &a, const EntryDigest &b) { return a.whole == b.whole; }
    friend bool operator!=(const EntryDigest &a, const EntryDigest &b) { return a.whole != b.whole; }
};

EntryDigest DigestOf(const PhoneEntry &entry);

struct SyncedCard
{
    QString href;
    QByteArray etag;
    QString uid;        // the card's UID, which a change sent from the book keeps
    int position = -1;  // the entry's index in the book
    EntryDigest digest; // the entry as both sides held it
    // The whole digest of the entry as the book holds it while its change is still to be
    // sent, so that a sync stopped before sending it pairs the same entry with the card
    // when it takes up the work; empty otherwise.
    QByteArray unsent;
};

struct SyncSettings
{
    QString addressBook; // the address book's URL
    QString user;
    // The SHA-256 fingerprint of the server's certificate that the user trusts though the
    // system does not (ServerCertificate.h), or empty.
    QString trustedCertificate;

    // The certificate kept for the server at address: a certificate trusted for one server is
    // no reason to trust another's.
    QString certificateTrustedFor(const QUrl &address) const;
};

struct SyncState
{
    SyncSettings settings;
    QByteArray syncToken;
    std::vector<SyncedCard> cards;
};

inline const QString SyncStateFileName = QStringLiteral("PhoneBook.sync");

// A missing file is an empty state (no sync yet) and no error. Returns an empty string, or
// why the file cannot be used: a sync must then not run, lest it take every card for new.
QString ReadSyncState(const QString &path, SyncState &state);

// Replaces the file durably (DurableFile.h): it holds the old state or the new one, whole.
// Returns an empty string, or why nothing was written.
QString WriteSyncState(const QString &path, const SyncState &state);
