#pragma once

// Both sides of a sync for the engine's tests: a book that is saved to a "disk" and read
// back from it, the state as last written, and an address book in memory. A stop at any
// step (a save of the book or the state not made, a request failed) is a kill: the next
// sync starts from what the disk holds.

#include "FakeAddressBook.h"

#include "book/BookFormat.h"
#include "book/PhoneBookStore.h"
#include "contacts/ContactTemplates.h"
#include "sync/BookSync.h"
#include "sync/SyncedCards.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

// An entry as the editor would write it, with one home number.
inline PhoneEntry person(const QString &name, const QString &phone)
{
    return {name, QString(), QString(), QStringLiteral("Home Phone: %1\r\n").arg(phone)};
}

// A card as a phone writes one: no texts of the book's own.
inline QByteArray phoneCard(const QString &uid, const QString &name, const QString &phone)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:;%2;;;\r\nTEL;TYPE=HOME:%3\r\nEND:VCARD\r\n")
        .arg(uid, name, phone)
        .toUtf8();
}

// "Name|numbers": what a user checks of a contact on either side.
inline QString summaryOf(const PhoneEntry &entry)
{
    QStringList numbers;
    for (const ContactPhone &phone : ContactFromEntry(entry).phones)
        numbers.append(phone.number);
    return entry.Name + QLatin1Char('|') + numbers.join(QLatin1Char(','));
}

// What the address book holds, read straight from the server.
inline QStringList serverSummary(AddressBookServer &server)
{
    CardListing listing;
    QString error;
    if (!server.list({}, listing, error))
        qFatal("cannot list the address book: %s", qPrintable(error));
    QStringList hrefs;
    for (const CardVersion &card : listing.changed)
        hrefs.append(card.href);
    std::vector<FetchedCard> cards;
    if (!server.fetch(hrefs, cards, error))
        qFatal("cannot read the address book: %s", qPrintable(error));
    QStringList all;
    for (const FetchedCard &card : cards) {
        QString problem;
        bool exact = true;
        all.append(summaryOf(EntryOfCard(card.bytes, &problem, &exact).value_or(PhoneEntry{"<unreadable>", {}, {}, {}})));
    }
    all.sort();
    return all;
}

struct SyncSides
{
    FakeAddressBook server;
    std::vector<PhoneEntry> disk; // the book as last saved
    SyncState state;              // as last written
    PhoneBookStore book;
    int steps = 0;
    int stopAtStep = -1; // the save with this number is not made, and the sync stops there

    explicit SyncSides(const std::vector<PhoneEntry> &entries = {}) : disk(entries) { load(); }

    void load()
    {
        book = PhoneBookStore();
        QString problem;
        ParseBook(QByteArray(), book, &problem);
        for (const PhoneEntry &entry : disk)
            book.AppendEntry(entry);
        if (!disk.empty())
            book.RemoveEntryAt(0);
    }

    void saveBook()
    {
        disk.clear();
        for (int i = 0; i < book.EntryCount(); ++i)
            disk.push_back(book.EntryAt(i));
    }

    SyncReport sync() { return syncWith(server); }

    SyncReport syncWith(AddressBookServer &other)
    {
        load();
        SyncState running = state;
        SyncHooks hooks;
        hooks.saveBook = [this]() {
            if (++steps == stopAtStep)
                return QStringLiteral("stopped");
            saveBook();
            return QString();
        };
        hooks.saveState = [this](const SyncState &written) {
            if (++steps == stopAtStep)
                return QStringLiteral("stopped");
            state = written;
            return QString();
        };
        hooks.now = []() { return QDateTime(QDate(2026, 5, 17), QTime(9, 30), Qt::UTC); };
        return SyncBook(book, running, other, hooks);
    }

    QStringList bookSummary() const
    {
        QStringList all;
        for (const PhoneEntry &entry : disk) {
            if (!IsBlankEntry(entry))
                all.append(summaryOf(entry));
        }
        all.sort();
        return all;
    }

    QStringList serverSummary() const
    {
        QStringList all;
        for (const auto &card : server.cards) {
            QString problem;
            bool exact = true;
            all.append(summaryOf(EntryOfCard(card.bytes, &problem, &exact).value_or(PhoneEntry{"<unreadable>", {}, {}, {}})));
        }
        all.sort();
        return all;
    }

    // The href of the card whose entry has this name.
    QString hrefOf(const QString &name) const
    {
        for (auto it = server.cards.cbegin(); it != server.cards.cend(); ++it) {
            QString problem;
            bool exact = true;
            const auto entry = EntryOfCard(it->bytes, &problem, &exact);
            if (entry && entry->Name == name)
                return it.key();
        }
        return {};
    }

    int indexOf(const QString &name) const
    {
        const auto found = std::find_if(disk.begin(), disk.end(), [&](const PhoneEntry &entry) { return entry.Name == name; });
        return found == disk.end() ? -1 : int(found - disk.begin());
    }
};
