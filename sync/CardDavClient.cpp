/*
 * Implements the CardDAV side of the sync on top of DavConnection: listing, fetching, conditional
 * writes and the discovery of address books. Every multistatus request goes through
 * askMultistatus, which streams the answer into a DavMultistatusReader. The reader calls back once
 * per response element, and each caller's lambda fills its own result while the body is still
 * arriving. list() tries a sync-collection with the stored token, then one without a token, then a
 * PROPFIND of depth 1. The address book's URL is given a trailing slash at construction, so that
 * resolving hrefs and the check for the collection's own entry both work.
 */
#include "sync/CardDavClient.h"

#include "sync/DavMultistatus.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Prefixed to every XML body sent by askMultistatus.
const QByteArray XmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

QByteArray escaped(const QString &text)
{
    // toHtmlEscaped turns &, <, > and " into entities, so a token or href holding them cannot end
    // its element early.
    return text.toHtmlEscaped().toUtf8();
}

// A request whose answer is a multistatus, read as it arrives.
struct MultistatusRequest
{
    DavConnection::Response response;
    QString error; // the request failed or its answer could not be read
    QByteArray syncToken;
};

// onResponse runs inside connection.send, as each response element ends, before this function has
// seen the status. DavConnection hands the body to the reader only for 2xx answers, so other
// statuses deliver no responses.
MultistatusRequest askMultistatus(DavConnection &connection, const QByteArray &method, const QUrl &url, const QByteArray &depth,
                                  const QByteArray &body, const std::function<void(DavResponse &&)> &onResponse)
{
    MultistatusRequest request;
    DavMultistatusReader reader(onResponse);
    request.response = connection.send(method, url, {{"Depth", depth}}, XmlHead + body,
                                       [&reader](QByteArrayView piece, QString &error) { return reader.feed(piece, error); });
    if (request.response.status == 207) {
        // finish() reads what is left and fails when the document never ended; the method and URL
        // are then appended to the reader's message.
        if (!reader.finish(request.error))
            request.error = QStringLiteral("%1 (%2 %3)").arg(request.error, QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo));
    } else {
        // DescribeAnswer returns the transport error itself when no answer came (status 0).
        request.error = DescribeAnswer(method, url, request.response);
    }
    // Empty when the multistatus carried no top-level sync-token; syncCollection relies on that.
    request.syncToken = reader.syncToken();
    return request;
}

} // namespace

CardDavClient::CardDavClient(const QUrl &addressBook, const QString &user, const QString &password, const QString &trustedCertificate)
    : addressBook_(addressBook), connection_(addressBook, user, password, trustedCertificate)
{
    // Without the slash, resolving "a.vcf" against "/dav/ann" replaces the last segment and gives
    // "/dav/a.vcf"; with it, the result is "/dav/ann/a.vcf".
    if (!addressBook_.path().endsWith(QLatin1Char('/')))
        addressBook_.setPath(addressBook_.path() + QLatin1Char('/'));
}

QUrl CardDavClient::urlOf(const QString &href) const
{
    // A relative href is resolved inside the collection; an absolute path, as servers usually
    // send, replaces the path but keeps the scheme, host and port.
    return addressBook_.resolved(QUrl(href));
}

QString CardDavClient::hrefForUid(const QString &uid) const
{
    // The UID's own characters where they are safe in a path, so that the href shows whose it is.
    QString name = uid.mid(uid.lastIndexOf(QLatin1Char(':')) + 1);
    // "urn:uuid:12-ab" keeps only "12-ab" after its last colon, and "a b/c" becomes "a_b_c". A UID
    // without a colon is kept whole, because lastIndexOf returns -1 and +1 gives 0.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    // The fully encoded path matches the form HrefPath gives listed hrefs, so a card written here
    // compares equal when it is listed later.
    return addressBook_.path(QUrl::FullyEncoded) + name + QStringLiteral(".vcf");
}

bool CardDavClient::syncCollection(const QByteArray &syncToken, CardListing &listing, QString &error, bool &unsupported)
{
    // Only ETags are asked for; the cards themselves come later from fetch(). An empty token asks
    // for the whole collection.
    const QByteArray body = "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" + escaped(QString::fromUtf8(syncToken))
                            + "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>";
    // Some servers list the collection itself among its members; it is skipped by its path.
    const QString self = addressBook_.path(QUrl::FullyEncoded);
    listing = {};
    // With no token the answer names every card. With a token it names only the changes since
    // then, so the caller must not read a card's absence as a removal.
    listing.complete = syncToken.isEmpty();
    const MultistatusRequest request = askMultistatus(connection_, "REPORT", addressBook_, "0", body, [&](DavResponse &&response) {
        const QString href = HrefPath(response.href);
        if (href == self || href.isEmpty())
            return;
        // In a sync-collection answer, a response with status 404 marks a member removed since the
        // token.
        if (response.status == 404)
            listing.removed.append(href);
        else if (response.found && !response.isCollection)
            listing.changed.push_back({href, response.etag});
    });
    // A server without the report, or one that no longer knows the token, lists afresh.
    const int status = request.response.status;
    // These statuses are taken to mean that the report, or the token, is not accepted. A 207 that
    // carried no token counts the same, because it gives nothing to resume from. In these cases
    // error stays untouched and list() tries the next way.
    unsupported = status == 400 || status == 403 || status == 404 || status == 405 || status == 409 || status == 415
                  || status == 501 || (status == 207 && request.syncToken.isEmpty() && request.error.isEmpty());
    if (unsupported)
        return false;
    if (!request.error.isEmpty()) {
        error = request.error;
        return false;
    }
    // The token is handed out only when the whole answer was read without error.
    listing.syncToken = request.syncToken;
    return true;
}

bool CardDavClient::listByEtags(CardListing &listing, QString &error)
{
    // resourcetype is asked for so that subcollections can be told apart and skipped.
    const QByteArray body = "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/><D:resourcetype/></D:prop></D:propfind>";
    const QString self = addressBook_.path(QUrl::FullyEncoded);
    listing = {};
    const MultistatusRequest request = askMultistatus(connection_, "PROPFIND", addressBook_, "1", body, [&](DavResponse &&response) {
        const QString href = HrefPath(response.href);
        if (href != self && !href.isEmpty() && response.found && !response.isCollection)
            listing.changed.push_back({href, response.etag});
    });
    error = request.error;
    return error.isEmpty();
}

bool CardDavClient::list(const QByteArray &syncToken, CardListing &listing, QString &error)
{
    bool unsupported = false;
    // Other failures, such as a 401, a 500 or a network error, return at once without falling
    // back. For example, a stored token answered with 403 is retried without a token; if that also
    // gets 403, the PROPFIND listing is used.
    if (syncCollection(syncToken, listing, error, unsupported))
        return true;
    if (!unsupported)
        return false;
    if (!syncToken.isEmpty() && syncCollection({}, listing, error, unsupported))
        return true;
    return listByEtags(listing, error);
}

bool CardDavClient::fetch(const QStringList &hrefs, std::vector<FetchedCard> &cards, QString &error)
{
    cards.clear();
    if (hrefs.isEmpty())
        return true;
    QByteArray body = "<C:addressbook-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                      "<D:prop><D:getetag/><C:address-data/></D:prop>";
    // Answers are matched against the asked hrefs after HrefPath, so the hrefs passed in must
    // already be in that fully encoded path form. Answers for cards not asked for are dropped.
    QSet<QString> asked;
    for (const QString &href : hrefs) {
        body += "<D:href>" + escaped(href) + "</D:href>";
        asked.insert(href);
    }
    body += "</C:addressbook-multiget>";
    // A card missing on the server, or sent without address-data, is simply absent from cards; the
    // call still succeeds.
    const MultistatusRequest request = askMultistatus(connection_, "REPORT", addressBook_, "1", body, [&](DavResponse &&response) {
        const QString href = HrefPath(response.href);
        if (response.found && asked.contains(href) && !response.addressData.isEmpty())
            cards.push_back({href, response.etag, std::move(response.addressData)});
    });
    error = request.error;
    return error.isEmpty();
}

ServerReply CardDavClient::put(const QString &href, const QByteArray &card, const QByteArray &ifMatch)
{
    const QUrl url = urlOf(href);
    DavConnection::Headers headers = {{"Content-Type", "text/vcard; charset=utf-8"}};
    // An empty ifMatch means a new card. If-None-Match: * makes the server answer 412, here
    // reported as Changed, when some card already holds that href.
    headers.append(ifMatch.isEmpty() ? qMakePair(QByteArray("If-None-Match"), QByteArray("*")) : qMakePair(QByteArray("If-Match"), ifMatch));
    const DavConnection::Response response = connection_.send("PUT", url, headers, card);
    // The ETag is empty when the server sent none with its answer.
    if (response.status >= 200 && response.status < 300)
        return {ServerReply::Done, response.etag, {}};
    if (response.status == 412)
        return {ServerReply::Changed, {}, {}};
    return {ServerReply::Failed, {}, DescribeAnswer("PUT", url, response)};
}

ServerReply CardDavClient::remove(const QString &href, const QByteArray &ifMatch)
{
    const QUrl url = urlOf(href);
    DavConnection::Headers headers;
    // With no ETag the DELETE is unconditional.
    if (!ifMatch.isEmpty())
        headers.append({"If-Match", ifMatch});
    const DavConnection::Response response = connection_.send("DELETE", url, headers);
    // 404 and 410 mean the card is already gone, and that counts as done.
    if ((response.status >= 200 && response.status < 300) || response.status == 404 || response.status == 410)
        return {};
    if (response.status == 412)
        return {ServerReply::Changed, {}, {}};
    return {ServerReply::Failed, {}, DescribeAnswer("DELETE", url, response)};
}

namespace {

// What a PROPFIND of depth 0 says of one resource; follows up to a few redirects.
bool describe(DavConnection &connection, QUrl &url, DavResponse &found, QString &error)
{
    // Asks for what discovery needs: the resource type, the name, the user's principal and the
    // address book home set.
    const QByteArray body = "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:prop>"
                            "<D:resourcetype/><D:displayname/><D:current-user-principal/><C:addressbook-home-set/>"
                            "</D:prop></D:propfind>";
    // url is updated in place, so the caller learns where the redirects ended and resolves
    // relative hrefs from there.
    for (int redirects = 0; redirects < 5; ++redirects) {
        found = {};
        bool any = false;
        // Depth 0 describes a single resource; any further responses are ignored.
        const MultistatusRequest request = askMultistatus(connection, "PROPFIND", url, "0", body, [&](DavResponse &&response) {
            if (!any) {
                found = std::move(response);
                any = true;
            }
        });
        const int status = request.response.status;
        // The new URL goes through send again, which re-checks it with refusal() and sends the
        // password only to the original server.
        if (status >= 300 && status < 400 && request.response.location.isValid()) {
            url = request.response.location;
            continue;
        }
        error = request.error;
        // Succeeds only when the answer was read without error and described at least one
        // resource.
        return error.isEmpty() && any;
    }
    error = QStringLiteral("%1 redirects too often.").arg(url.toString(QUrl::RemoveUserInfo));
    return false;
}

// " for ann", or nothing where no user was given.
QString forUser(const QString &user)
{
    return user.isEmpty() ? QString() : QStringLiteral(" for %1").arg(user);
}

bool findAddressBooks(DavConnection &connection, const QUrl &start, const QString &user, std::vector<AddressBookFound> &found,
                      QString &error)
{
    QUrl url = start;
    DavResponse resource;
    QString firstError;
    // Tried first: the given address may itself be an address book. A failure here is kept in
    // firstError, so that it can be reported if the other ways also fail.
    if (describe(connection, url, resource, firstError) && resource.isAddressBook) {
        found.push_back({url, resource.displayName});
        return true;
    }
    // The principal: as the address says, or where the server's well-known address leads.
    if (resource.principal.isEmpty()) {
        // An absolute path, so this resolves to the root of the starting host whatever path the
        // start URL had.
        url = start.resolved(QUrl(QStringLiteral("/.well-known/carddav")));
        if (!describe(connection, url, resource, error) || resource.principal.isEmpty()) {
            // The error from the well-known lookup is dropped in favour of the first one, or of a
            // general sentence when the first lookup failed without one.
            error = firstError.isEmpty() ? QStringLiteral("No address book was found at %1.").arg(start.toString(QUrl::RemoveUserInfo))
                                         : firstError;
            return false;
        }
    }
    // Resolved against url, which by now is where the principal was named: the start address, or
    // the end of the well-known redirects.
    QUrl principal = url.resolved(QUrl(resource.principal));
    // The principal is asked for only when the earlier answer did not already name a home set.
    if (resource.addressBookHomes.isEmpty() && !describe(connection, principal, resource, error))
        return false;
    if (resource.addressBookHomes.isEmpty()) {
        error = QStringLiteral("The server names no place for address books%1.").arg(forUser(user));
        return false;
    }
    // Only the first home set is searched.
    const QUrl home = principal.resolved(QUrl(resource.addressBookHomes.first()));
    const QByteArray body = "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:displayname/></D:prop></D:propfind>";
    // Each child of the home that is an address book is taken, with its href resolved against the
    // home.
    const MultistatusRequest request = askMultistatus(connection, "PROPFIND", home, "1", body, [&](DavResponse &&response) {
        if (response.isAddressBook)
            found.push_back({home.resolved(QUrl(response.href)), response.displayName});
    });
    error = request.error;
    // An answer that was read without error but held no address book still fails, with a sentence
    // of its own.
    if (error.isEmpty() && found.empty())
        error = QStringLiteral("The server holds no address book%1 at %2.").arg(forUser(user), home.toString(QUrl::RemoveUserInfo));
    return error.isEmpty();
}

} // namespace

bool FindAddressBooks(const QUrl &start, const QString &user, const QString &password, std::vector<AddressBookFound> &found,
                      QString &error, const QString &trustedCertificate, RefusedCertificate *refused)
{
    found.clear();
    // An address that may not be used fails here, before any connection is made.
    error = DavConnection::refusal(start);
    if (!error.isEmpty())
        return false;
    DavConnection connection(start, user, password, trustedCertificate);
    const bool any = findAddressBooks(connection, start, user, found, error);
    // This reflects only the last request, because send() clears the record at the start of each
    // one.
    if (refused)
        *refused = connection.refusedCertificate();
    return any;
}
