#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The server's side of a sync: one address book of vCards, each at its href with an ETag
// that changes whenever the card does. CardDavClient.h speaks it over the network; the
// tests play it in memory. Every call blocks until the server has answered or failed.

struct CardVersion
{
    QString href;
    QByteArray etag;
};

struct FetchedCard
{
    QString href;
    QByteArray etag;
    QByteArray bytes;
};

// The cards of the address book: all of them, or with a sync token from the last listing
// only those changed or removed since (RFC 6578).
struct CardListing
{
    bool complete = true;        // changed holds every card; removed is empty
    std::vector<CardVersion> changed;
    QStringList removed;
    QByteArray syncToken;        // for the next listing; empty when the server gives none
};

struct ServerReply
{
    enum Kind {
        Done,
        Changed, // 412: the card is not the version named, or exists where a new one was to go
        Failed,  // anything else: error says what
    };
    Kind kind = Done;
    QByteArray etag; // with Done after a PUT, when the server tells it
    QString error;
};

class AddressBookServer
{
public:
    virtual ~AddressBookServer() = default;

    // With an empty token, or one the server no longer knows, the listing is complete.
    virtual bool list(const QByteArray &syncToken, CardListing &listing, QString &error) = 0;
    // The cards at hrefs; a card removed meanwhile is left out.
    virtual bool fetch(const QStringList &hrefs, std::vector<FetchedCard> &cards, QString &error) = 0;
    // An empty ifMatch makes a new card (If-None-Match: *); otherwise only that version is replaced.
    virtual ServerReply put(const QString &href, const QByteArray &card, const QByteArray &ifMatch) = 0;
    // A card that is already gone counts as removed.
    virtual ServerReply remove(const QString &href, const QByteArray &ifMatch) = 0;
    // Where a new card with this UID goes, the same for the same UID every time, so that a
    // PUT repeated after an interrupted sync finds the card it made.
    virtual QString hrefForUid(const QString &uid) const = 0;
};
