#pragma once

// An address book in memory for the sync's tests, with the faults a server and a network
// show: a request that fails, one that the server carries out but whose answer is lost,
// a card changed by another client between the listing and the request, and a card made
// and removed again since a token, which a listing of changes leaves out as servers may.

#include "sync/AddressBookServer.h"

#include <QMap>

#include <functional>

class FakeAddressBook : public AddressBookServer
{
public:
    struct Card
    {
        QByteArray etag;
        QByteArray bytes;
    };
    QMap<QString, Card> cards;

    // Counts the writes (PUT and DELETE); the one with this number fails, carried out or not.
    int failWrite = -1;
    bool failedWriteIsCarriedOut = false;
    int writes = 0;
    // Called before each write is carried out, as another client would act meanwhile.
    std::function<void(FakeAddressBook &)> beforeWrite;
    // Called after each write, before its answer.
    std::function<void(FakeAddressBook &, const QString &href)> afterWrite;
    // Listings of every card: with no token, or one the server no longer knows.
    int completeListings = 0;

    void store(const QString &href, const QByteArray &bytes)
    {
        cards[href] = {QByteArray::number(++version_), bytes};
    }

    // Lists as sync-collection does: with a token it knows, what changed since it was given.
    bool list(const QByteArray &syncToken, CardListing &listing, QString &) override
    {
        listing = {};
        QMap<QString, QByteArray> now;
        for (auto it = cards.cbegin(); it != cards.cend(); ++it)
            now.insert(it.key(), it->etag);
        const auto then = snapshots_.constFind(syncToken);
        listing.complete = then == snapshots_.constEnd();
        completeListings += listing.complete;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (listing.complete || then->value(it.key()) != it.value())
                listing.changed.push_back({it.key(), it.value()});
        }
        if (!listing.complete) {
            for (auto it = then->cbegin(); it != then->cend(); ++it) {
                if (!now.contains(it.key()))
                    listing.removed.append(it.key());
            }
        }
        listing.syncToken = QByteArray::number(snapshots_.size() + 1);
        snapshots_.insert(listing.syncToken, now);
        return true;
    }

    bool fetch(const QStringList &hrefs, std::vector<FetchedCard> &fetched, QString &) override
    {
        fetched.clear();
        for (const QString &href : hrefs) {
            if (cards.contains(href))
                fetched.push_back({href, cards[href].etag, cards[href].bytes});
        }
        return true;
    }

    ServerReply put(const QString &href, const QByteArray &card, const QByteArray &ifMatch) override
    {
        return write(href, ifMatch, [&]() {
            store(href, card);
            return cards[href].etag;
        });
    }

    ServerReply remove(const QString &href, const QByteArray &ifMatch) override
    {
        if (!cards.contains(href))
            return {};
        return write(href, ifMatch, [&]() {
            cards.remove(href);
            return QByteArray();
        });
    }

    QString hrefForUid(const QString &uid) const override
    {
        return QStringLiteral("/book/") + uid.mid(uid.lastIndexOf(QLatin1Char(':')) + 1) + QStringLiteral(".vcf");
    }

private:
    ServerReply write(const QString &href, const QByteArray &ifMatch, const std::function<QByteArray()> &carryOut)
    {
        if (beforeWrite)
            beforeWrite(*this);
        const bool failing = ++writes == failWrite;
        if (failing && !failedWriteIsCarriedOut)
            return {ServerReply::Failed, {}, QStringLiteral("The server failed.")};
        const bool exists = cards.contains(href);
        if (ifMatch.isEmpty() ? exists : (!exists || cards[href].etag != ifMatch))
            return {ServerReply::Changed, {}, {}};
        const QByteArray etag = carryOut();
        if (afterWrite)
            afterWrite(*this, href);
        if (failing)
            return {ServerReply::Failed, {}, QStringLiteral("The connection was lost.")};
        return {ServerReply::Done, etag, {}};
    }

    int version_ = 0;
    QMap<QByteArray, QMap<QString, QByteArray>> snapshots_; // each token's cards and ETags
};
