#include "sync/BookSync.h"

#include "book/PhoneBookStore.h"
#include "contacts/ContactTemplates.h"
#include "sync/EntryPairing.h"
#include "sync/KeptProperties.h"
#include "sync/SyncedCards.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

namespace {

// Cards asked for in one multiget: a bounded response, few round trips.
constexpr int FetchBatch = 100;
// Rounds of listing and comparing again after the sync's own requests, or after the server
// changed a card under one.
constexpr int MaxRounds = 4;

// A card read from the server.
struct ServerCard
{
    QByteArray etag;
    QString uid;
    std::optional<PhoneEntry> entry; // none when the book cannot take it
};

// A request that the book's side makes of the server.
struct Upload
{
    int card = -1; // the state's card it changes, or -1 for a new card
    int entry = -1;
    QByteArray ifMatch; // empty: a new card at its href
};

// What a round that wrote leaves the next round of the same sync: the token of the listing
// before its writes, and the cards it wrote. The next round lists only what changed since
// that token, and lists whole when one of those cards is missing there: a card made and then
// removed by another client meanwhile, which a server may leave out of a listing of changes.
struct AfterWrites
{
    QByteArray syncToken;
    QSet<QString> written;
};

class SyncRound
{
public:
    SyncRound(PhoneBookStore &book, SyncState &state, AddressBookServer &server, const SyncHooks &hooks, SyncReport &report,
              AfterWrites &afterWrites)
        : book_(book), state_(state), server_(server), hooks_(hooks), report_(report), afterWrites_(afterWrites)
    {
    }

    // False when the sync stopped (report_.error) or must list and compare again (changedUnderUs()).
    bool run();
    bool changedUnderUs() const { return changedUnderUs_; }
    // The round sent changes: one more round lists the address book after them.
    bool wroteToServer() const { return wroteToServer_; }

private:
    bool listServer();
    bool fetchChanged();
    void readBook();
    void compare();
    void compareNewCards();
    bool changeBook();
    bool sendToServer();
    bool fetchBases(size_t from, QHash<QString, QByteArray> &bases);
    bool send(const Upload &upload, QByteArrayView base);
    bool answered(int &done, int total);
    QString newCardHref(const QString &exportedUid, QString &uid);
    int appendToBook(const PhoneEntry &entry, const QString &name);
    bool fail(const QString &error);
    bool saveState();

    PhoneBookStore &book_;
    SyncState &state_;
    AddressBookServer &server_;
    const SyncHooks &hooks_;
    SyncReport &report_;
    AfterWrites &afterWrites_;
    bool changedUnderUs_ = false;
    bool wroteToServer_ = false;

    CardListing listing_;
    QHash<QString, QByteArray> onServer_;  // href -> etag, now
    QHash<QString, ServerCard> fetched_;   // the cards changed or added on the server
    std::vector<PhoneEntry> entries_;      // the book as it was when the round began
    std::vector<std::optional<EntryDigest>> digests_;
    std::vector<bool> entryPaired_;

    std::vector<int> entryOf_;  // each state card's entry, -1 when it has none
    std::vector<bool> dropped_; // state cards no longer synced
    std::vector<std::pair<int, PhoneEntry>> replacements_;
    std::vector<PhoneEntry> appends_;
    std::vector<int> removals_;
    std::vector<Upload> uploads_;
    std::vector<int> deletions_; // state cards
    QSet<QString> hrefsTaken_;
};

bool SyncRound::fail(const QString &error)
{
    report_.error = error;
    return false;
}

bool SyncRound::saveState()
{
    SyncState kept;
    kept.settings = state_.settings;
    kept.syncToken = state_.syncToken;
    for (size_t i = 0; i < state_.cards.size(); ++i) {
        if (!dropped_[i])
            kept.cards.push_back(state_.cards[i]);
    }
    const QString error = hooks_.saveState(kept);
    return error.isEmpty() || fail(error);
}

bool SyncRound::listServer()
{
    QString error;
    const AfterWrites after = std::exchange(afterWrites_, {});
    const bool followsWrites = !after.syncToken.isEmpty();
    if (!server_.list(followsWrites ? after.syncToken : state_.syncToken, listing_, error))
        return fail(error);
    if (followsWrites && !listing_.complete) {
        QSet<QString> listed(listing_.removed.begin(), listing_.removed.end());
        for (const CardVersion &card : listing_.changed)
            listed.insert(card.href);
        if (!listed.contains(after.written) && !server_.list({}, listing_, error))
            return fail(error);
    }
    if (!listing_.complete) {
        for (const SyncedCard &card : state_.cards)
            onServer_.insert(card.href, card.etag);
    }
    for (const CardVersion &card : listing_.changed)
        onServer_.insert(card.href, card.etag);
    for (const QString &href : std::as_const(listing_.removed))
        onServer_.remove(href);
    return true;
}

bool SyncRound::fetchChanged()
{
    QSet<QString> synced;
    QStringList wanted;
    for (const SyncedCard &card : state_.cards) {
        synced.insert(card.href);
        const auto now = onServer_.constFind(card.href);
        if (now != onServer_.constEnd() && *now != card.etag)
            wanted.append(card.href);
    }
    QStringList added;
    for (auto it = onServer_.constBegin(); it != onServer_.constEnd(); ++it) {
        if (!synced.contains(it.key()))
            added.append(it.key());
    }
    added.sort(); // the book gains the server's new cards in one order every time
    wanted += added;
    int done = 0;
    for (qsizetype at = 0; at < wanted.size(); at += FetchBatch) {
        const QStringList batch = wanted.mid(at, FetchBatch);
        std::vector<FetchedCard> cards;
        QString error;
        if (!server_.fetch(batch, cards, error))
            return fail(error);
        QSet<QString> found;
        for (FetchedCard &card : cards) {
            ServerCard read;
            read.etag = card.etag;
            read.uid = UidOfCard(card.bytes);
            QString problem;
            bool exact = true;
            read.entry = EntryOfCard(card.bytes, &problem, &exact);
            if (!read.entry)
                report_.notStored.append(QStringLiteral("%1: %2").arg(card.href, problem));
            else if (!exact)
                report_.notStored.append(QStringLiteral("%1: characters the book's file cannot store were kept as \"?\"")
                                             .arg(read.entry->Name));
            found.insert(card.href);
            onServer_.insert(card.href, card.etag);
            fetched_.insert(card.href, std::move(read));
        }
        for (const QString &href : batch) {
            if (!found.contains(href))
                onServer_.remove(href); // removed since it was listed
        }
        done += int(batch.size());
        if (!answered(done, int(wanted.size())))
            return false;
    }
    return true;
}

void SyncRound::readBook()
{
    const int count = book_.EntryCount();
    entries_.reserve(size_t(count));
    digests_.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        entries_.push_back(book_.EntryAt(i));
        digests_.push_back(IsBlankEntry(entries_.back()) ? std::nullopt : std::optional(DigestOf(entries_.back())));
    }
    entryOf_ = PairEntries(state_.cards, digests_);
    dropped_.assign(state_.cards.size(), false);
    entryPaired_.assign(entries_.size(), false);
    for (const int entry : entryOf_) {
        if (entry >= 0)
            entryPaired_[size_t(entry)] = true;
    }
    for (const SyncedCard &card : state_.cards)
        hrefsTaken_.insert(card.href);
    for (auto it = onServer_.constBegin(); it != onServer_.constEnd(); ++it)
        hrefsTaken_.insert(it.key());
}

int SyncRound::appendToBook(const PhoneEntry &entry, const QString &name)
{
    if (book_.EntryCount() + int(appends_.size()) >= MaxEntries) {
        report_.notStored.append(QStringLiteral("%1: the book is full").arg(name));
        return -1;
    }
    appends_.push_back(entry);
    return book_.EntryCount() + int(appends_.size()) - 1;
}

void SyncRound::compare()
{
    const size_t synced = state_.cards.size();
    for (size_t i = 0; i < synced; ++i) {
        SyncedCard &card = state_.cards[i];
        const int entry = entryOf_[i];
        const bool inBook = entry >= 0;
        const bool bookChanged = inBook && *digests_[size_t(entry)] != card.digest;
        const bool onServer = onServer_.contains(card.href);
        const auto fetched = fetched_.constFind(card.href);
        const bool serverChanged = fetched != fetched_.constEnd();
        if (serverChanged && !fetched->entry)
            continue; // named in the report; the card stays as last synced until the book can take it
        if (inBook && !bookChanged && !serverChanged) {
            if (!onServer) {
                removals_.push_back(entry);
                dropped_[i] = true;
                ++report_.inBook.removed;
            }
        } else if (inBook && !serverChanged) {
            uploads_.push_back({int(i), entry, onServer ? card.etag : QByteArray()});
        } else if (inBook) {
            const EntryDigest theirs = DigestOf(*fetched->entry);
            const bool same = theirs == *digests_[size_t(entry)]
                              || ContactDigestOf(*fetched->entry) == ContactDigestOf(entries_[size_t(entry)]);
            if (!bookChanged || same) {
                if (!same) {
                    replacements_.emplace_back(entry, *fetched->entry);
                    ++report_.inBook.changed;
                }
                // Alike in another layout, the book keeps its own.
                card.digest = same ? *digests_[size_t(entry)] : theirs;
                card.etag = fetched->etag;
                card.uid = fetched->uid;
                continue;
            }
            // Both changed: the server's version joins the book, the book's goes to the server.
            PhoneEntry copy = *fetched->entry;
            copy.Notes += QStringLiteral("%1Kept from a sync conflict: this is the address book's version of %2 "
                                         "as of %3; the book's own version was sent there.")
                              .arg(copy.Notes.isEmpty() ? QString() : QStringLiteral("\r\n\r\n"), card.href,
                                   hooks_.now().toUTC().toString(Qt::ISODate));
            const int copyAt = appendToBook(copy, copy.Name);
            if (copyAt < 0)
                continue; // the server's version is not overwritten while the book cannot keep it
            ++report_.conflicts;
            ++report_.inBook.added;
            uploads_.push_back({-1, copyAt, {}});
            uploads_.push_back({int(i), entry, fetched->etag});
            card.etag = fetched->etag;
        } else if (!onServer) {
            dropped_[i] = true;
        } else if (!serverChanged) {
            deletions_.push_back(int(i));
        } else {
            // Removed from the book but changed on the server: the change is kept.
            entryOf_[i] = appendToBook(*fetched->entry, fetched->entry->Name);
            if (entryOf_[i] < 0)
                continue;
            ++report_.inBook.added;
            card.digest = DigestOf(*fetched->entry);
            card.etag = fetched->etag;
            card.uid = fetched->uid;
        }
    }
    compareNewCards();
}

void SyncRound::compareNewCards()
{
    QHash<QByteArray, std::deque<int>> newEntries;
    for (size_t e = 0; e < entries_.size(); ++e) {
        if (digests_[e] && !entryPaired_[e])
            newEntries[ContactDigestOf(entries_[e])].push_back(int(e));
    }
    QStringList hrefs = fetched_.keys();
    hrefs.sort();
    QSet<QString> synced;
    for (const SyncedCard &card : state_.cards)
        synced.insert(card.href);
    for (const QString &href : std::as_const(hrefs)) {
        const ServerCard &fetched = fetched_[href];
        if (synced.contains(href) || !fetched.entry)
            continue;
        SyncedCard card;
        card.href = href;
        card.etag = fetched.etag;
        card.uid = fetched.uid;
        card.digest = DigestOf(*fetched.entry);
        int entry = -1;
        auto equal = newEntries.find(ContactDigestOf(*fetched.entry));
        if (equal != newEntries.end() && !equal->empty()) {
            entry = equal->front(); // the same contact on both sides: paired, not doubled
            equal->pop_front();
            card.digest = *digests_[size_t(entry)];
        } else {
            entry = appendToBook(*fetched.entry, fetched.entry->Name);
            if (entry < 0)
                continue;
            ++report_.inBook.added;
        }
        state_.cards.push_back(card);
        entryOf_.push_back(entry);
        dropped_.push_back(false);
    }
    std::vector<int> left;
    for (const auto &entries : std::as_const(newEntries))
        left.insert(left.end(), entries.begin(), entries.end());
    std::sort(left.begin(), left.end());
    for (const int entry : left)
        uploads_.push_back({-1, entry, {}});
}

bool SyncRound::changeBook()
{
    if (replacements_.empty() && appends_.empty() && removals_.empty())
        return true;
    for (const auto &[index, entry] : replacements_)
        book_.ReplaceEntryAt(index, entry);
    for (const PhoneEntry &entry : appends_)
        book_.AppendEntry(entry);
    std::sort(removals_.begin(), removals_.end());
    for (auto it = removals_.rbegin(); it != removals_.rend(); ++it) {
        if (book_.EntryCount() > 1)
            book_.RemoveEntryAt(*it);
        else
            book_.ReplaceEntryAt(*it, {}); // a book keeps one entry, blank when the last goes
    }
    const auto moved = [this](int entry) {
        return entry - int(std::lower_bound(removals_.begin(), removals_.end(), entry) - removals_.begin());
    };
    for (int &entry : entryOf_) {
        if (entry >= 0)
            entry = moved(entry);
    }
    for (Upload &upload : uploads_)
        upload.entry = moved(upload.entry);
    // The entries that uploads send, as the book now holds them
    entries_.clear();
    for (int i = 0; i < book_.EntryCount(); ++i)
        entries_.push_back(book_.EntryAt(i));
    book_.BookChanged = true;
    const QString error = hooks_.saveBook();
    return error.isEmpty() || fail(error);
}

QString SyncRound::newCardHref(const QString &exportedUid, QString &uid)
{
    // Equal entries have equal UIDs; each further one takes a UID drawn from the first, the
    // same one every time, so that a repeated sync finds the cards it made.
    const QUuid base = QUuid::fromString(QStringView(exportedUid).mid(exportedUid.lastIndexOf(QLatin1Char(':')) + 1));
    for (int k = 0;; ++k) {
        uid = k == 0 ? exportedUid
                     : QStringLiteral("urn:uuid:") + QUuid::createUuidV5(base, QByteArray::number(k)).toString(QUuid::WithoutBraces);
        const QString href = server_.hrefForUid(uid);
        if (!hrefsTaken_.contains(href)) {
            hrefsTaken_.insert(href);
            return href;
        }
    }
}

// The server's cards that the uploads from this one on change, a batch of them, as the
// server now holds them: each change keeps what its card holds that the book cannot.
bool SyncRound::fetchBases(size_t from, QHash<QString, QByteArray> &bases)
{
    bases.clear();
    QStringList hrefs;
    for (size_t u = from; u < std::min(uploads_.size(), from + FetchBatch); ++u) {
        if (!uploads_[u].ifMatch.isEmpty())
            hrefs.append(state_.cards[size_t(uploads_[u].card)].href);
    }
    std::vector<FetchedCard> cards;
    QString error;
    if (!server_.fetch(hrefs, cards, error))
        return fail(error);
    for (FetchedCard &card : cards)
        bases.insert(card.href, std::move(card.bytes));
    return true;
}

bool SyncRound::send(const Upload &upload, QByteArrayView base)
{
    const PhoneEntry &entry = entries_[size_t(upload.entry)];
    SyncedCard fresh;
    SyncedCard &card = upload.card >= 0 ? state_.cards[size_t(upload.card)] : fresh;
    if (upload.card < 0)
        card.href = newCardHref(ExportedUid(entry), card.uid);
    if (card.uid.isEmpty())
        card.uid = ExportedUid(entry);
    // A base newer than ifMatch is no matter: the server then refuses the PUT (412).
    const ServerReply reply = server_.put(card.href, WithKeptProperties(CardOfEntry(entry, card.uid), base), upload.ifMatch);
    if (reply.kind == ServerReply::Failed)
        return fail(reply.error);
    if (reply.kind == ServerReply::Changed) {
        changedUnderUs_ = true;
        return true;
    }
    card.etag = reply.etag;
    afterWrites_.written.insert(card.href);
    card.digest = DigestOf(entry);
    card.unsent.clear();
    card.position = upload.entry;
    if (upload.card < 0) {
        state_.cards.push_back(card);
        dropped_.push_back(false);
        entryOf_.push_back(upload.entry);
    }
    if (upload.ifMatch.isEmpty())
        ++report_.onServer.added;
    else
        ++report_.onServer.changed;
    return true;
}

bool SyncRound::answered(int &done, int total)
{
    return !hooks_.progress || hooks_.progress(done, total) || fail(QStringLiteral("The sync was cancelled."));
}

bool SyncRound::sendToServer()
{
    const int total = int(uploads_.size() + deletions_.size());
    // The state is written after every so many requests: each write takes the whole state,
    // and what a stop loses between writes, the next sync finds again. The interval grows
    // with the state, so that a first sync of a full book writes it some dozens of times,
    // not once for every 32 of its cards.
    int done = 0;
    int unwritten = 0;
    const auto recorded = [&]() {
        ++done;
        if (++unwritten >= std::max(32, int(state_.cards.size()) / 8)) {
            unwritten = 0;
            if (!saveState())
                return false;
        }
        return answered(done, total);
    };
    QHash<QString, QByteArray> bases;
    for (size_t u = 0; u < uploads_.size(); ++u) {
        const Upload &upload = uploads_[u];
        if ((u % FetchBatch == 0 && !fetchBases(u, bases))
            || !send(upload, upload.ifMatch.isEmpty() ? QByteArray() : bases.value(state_.cards[size_t(upload.card)].href))) {
            saveState();
            return false;
        }
        if (!recorded())
            return saveState(), false;
    }
    for (const int index : deletions_) {
        SyncedCard &card = state_.cards[size_t(index)];
        const ServerReply reply = server_.remove(card.href, card.etag);
        if (reply.kind == ServerReply::Failed) {
            fail(reply.error);
            saveState();
            return false;
        }
        if (reply.kind == ServerReply::Changed) {
            changedUnderUs_ = true;
        } else {
            dropped_[size_t(index)] = true;
            ++report_.onServer.removed;
        }
        if (!recorded())
            return saveState(), false;
    }
    return true;
}

bool SyncRound::run()
{
    if (!listServer() || !fetchChanged())
        return false;
    readBook();
    compare();
    if (!changeBook())
        return false;
    // A card whose entry the book no longer holds (its removal still to be sent) keeps no
    // place, and so pairs with no entry: were the sync stopped before the removal, the next
    // one must not take an entry that this one added (a conflict's copy, its card perhaps
    // sent already) for that card's entry edited.
    for (size_t i = 0; i < state_.cards.size(); ++i) {
        state_.cards[i].position = entryOf_[i];
        state_.cards[i].unsent.clear();
    }
    // A change still to be sent: a sync stopped before sending it pairs its entry the same way.
    for (const Upload &upload : uploads_) {
        if (upload.card >= 0)
            state_.cards[size_t(upload.card)].unsent = DigestOf(entries_[size_t(upload.entry)]).whole;
    }
    // A token from before the sync's own requests could hide from the next listing a card
    // that the sync made and another client then removed: the state keeps only a token from
    // a listing after which the sync wrote nothing, so that a sync stopped while writing
    // lists whole the next time. Within this sync the next round checks the cards it wrote.
    const bool writes = !uploads_.empty() || !deletions_.empty();
    if (writes) {
        state_.syncToken.clear();
        afterWrites_.syncToken = listing_.syncToken;
    }
    if (!saveState() || !sendToServer())
        return false;
    if (!writes && !changedUnderUs_)
        state_.syncToken = listing_.syncToken;
    if (!saveState())
        return false;
    SyncState kept;
    for (size_t i = 0; i < state_.cards.size(); ++i) {
        if (!dropped_[i])
            kept.cards.push_back(std::move(state_.cards[i]));
    }
    state_.cards = std::move(kept.cards);
    wroteToServer_ = writes;
    return !changedUnderUs_;
}

QString countsText(const SyncCounts &counts)
{
    if (!counts.any())
        return QStringLiteral("nothing changed");
    return QStringLiteral("%1 added, %2 changed, %3 removed").arg(counts.added).arg(counts.changed).arg(counts.removed);
}

} // namespace

SyncReport SyncBook(PhoneBookStore &book, SyncState &state, AddressBookServer &server, const SyncHooks &hooks)
{
    SyncReport report;
    AfterWrites afterWrites;
    for (int round = 1; round <= MaxRounds; ++round) {
        SyncRound sync(book, state, server, hooks, report, afterWrites);
        const bool settled = sync.run();
        report.leftForNextSync = sync.changedUnderUs();
        if (!report.ok() || (settled && !sync.wroteToServer()))
            return report;
    }
    return report;
}

QString SyncReportText(const SyncReport &report)
{
    QString text = QStringLiteral("In the book: %1. In the address book: %2.")
                       .arg(countsText(report.inBook), countsText(report.onServer));
    if (report.conflicts)
        text += QStringLiteral(" %1 changed on both sides: both versions kept.").arg(report.conflicts);
    if (report.leftForNextSync)
        text += QStringLiteral(" Some cards kept changing on the server during the sync; the next sync takes them.");
    for (const QString &card : report.notStored)
        text += QStringLiteral(" Not stored as it is: %1.").arg(card);
    return text;
}
