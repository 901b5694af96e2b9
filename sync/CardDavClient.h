#pragma once

#include "sync/AddressBookServer.h"
#include "sync/DavConnection.h"

#include <QUrl>

#include <vector>

// One CardDAV address book (RFC 6352) as the sync's server side: listed with sync-collection
// (RFC 6578) and its token where the server has it, else by the ETags of a PROPFIND; cards
// fetched with addressbook-multiget; PUT with If-None-Match: * for a new card and If-Match
// for a change, DELETE with If-Match, a 412 reported as a card changed meanwhile.
class CardDavClient : public AddressBookServer
{
public:
    // trustedCertificate: as DavConnection takes it.
    CardDavClient(const QUrl &addressBook, const QString &user, const QString &password, const QString &trustedCertificate = {});

    bool list(const QByteArray &syncToken, CardListing &listing, QString &error) override;
    bool fetch(const QStringList &hrefs, std::vector<FetchedCard> &cards, QString &error) override;
    ServerReply put(const QString &href, const QByteArray &card, const QByteArray &ifMatch) override;
    ServerReply remove(const QString &href, const QByteArray &ifMatch) override;
    QString hrefForUid(const QString &uid) const override;

    DavConnection &connection() { return connection_; }

private:
    bool syncCollection(const QByteArray &syncToken, CardListing &listing, QString &error, bool &unsupported);
    bool listByEtags(CardListing &listing, QString &error);
    QUrl urlOf(const QString &href) const;

    QUrl addressBook_;
    DavConnection connection_;
};

struct AddressBookFound
{
    QUrl url;
    QString name;
};

// The address books that an address leads to: the address book itself; or through the
// user's principal (current-user-principal) and its addressbook-home-set, from the server's
// root, the principal, or where /.well-known/carddav leads. Fails, with error, when the
// address leads to none. trustedCertificate is as DavConnection takes it; when the server's
// certificate was refused, refused (if given) tells which it was, for the user to confirm.
bool FindAddressBooks(const QUrl &start, const QString &user, const QString &password, std::vector<AddressBookFound> &found,
                      QString &error, const QString &trustedCertificate = {}, RefusedCertificate *refused = nullptr);
