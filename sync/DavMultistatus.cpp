/*
 * Parses a WebDAV multistatus incrementally with QXmlStreamReader, fed piece by piece as the
 * answer arrives. It keeps the path of open elements and the text since the last tag, and gathers
 * each propstat's properties. A propstat with a 2xx status is merged into the current response,
 * and each finished response goes to the callback. The top-level sync-token is kept aside. Text
 * length is bounded both by what has been gathered and by how many bytes arrived without yielding
 * a token.
 */
#include "sync/DavMultistatus.h"

#include <QUrl>

namespace {

const QLatin1String Dav("DAV:");
const QLatin1String CardDav("urn:ietf:params:xml:ns:carddav");

} // namespace

QString HrefPath(const QString &href)
{
    const QUrl url(href.trimmed());
    return url.path(QUrl::FullyEncoded);
}

int DavMultistatusReader::statusOf(const QString &line)
{
    // "HTTP/1.1 200 OK"
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    // "HTTP/1.1 404 Not Found" gives 404; a line without a second word, or with no number there,
    // gives 0.
    return words.size() >= 2 ? words[1].toInt() : 0;
}

bool DavMultistatusReader::feed(QByteArrayView piece, QString &error)
{
    xml_.addData(piece.toByteArray());
    // The reader gives a text only once it has ended, and holds it until then: one that
    // goes on and on is stopped at the bound however it is cut into pieces.
    const qint64 before = tokens_;
    if (!read(error))
        return false;
    unread_ = tokens_ == before ? unread_ + piece.size() : piece.size();
    return unread_ <= MaxTextBytes || tooLong(error);
}

bool DavMultistatusReader::tooLong(QString &error) const
{
    error = QStringLiteral("The server's answer holds a text of more than %1 MB.").arg(MaxTextBytes / (1024 * 1024));
    return false;
}

bool DavMultistatusReader::finish(QString &error)
{
    // read() tolerates a document that stops short, because more data may still come; here, after
    // the last piece, ended_ tells whether it truly ended.
    if (!read(error))
        return false;
    if (!ended_) {
        error = QStringLiteral("The server's answer ended before its end.");
        return false;
    }
    return true;
}

bool DavMultistatusReader::read(QString &error)
{
    // atEnd() also turns true when the data fed so far runs out; reading resumes on the next feed.
    while (!xml_.atEnd()) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token != QXmlStreamReader::Invalid)
            ++tokens_;
        switch (token) {
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            // text_ holds only the text since the last start or end tag, since both clear it.
            if (!path_.isEmpty()) {
                text_ += xml_.text();
                if (text_.size() > MaxTextBytes)
                    return tooLong(error);
            }
            break;
        case QXmlStreamReader::EndDocument:
            ended_ = true;
            break;
        default:
            break;
        }
    }
    // A premature end only means that more data is still to come.
    if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        error = QStringLiteral("The server's answer is no WebDAV multistatus: %1.").arg(xml_.errorString());
        return false;
    }
    return true;
}

void DavMultistatusReader::startElement()
{
    const QStringView ns = xml_.namespaceUri();
    // Elements of other namespaces are pushed as "?". This keeps the depth of path_ right while
    // none of the names below can match them, so for example a getetag in a foreign namespace is
    // ignored.
    const QString name = (ns == Dav || ns == CardDav) ? xml_.name().toString() : QStringLiteral("?");
    path_.append(name);
    text_.clear();
    if (name == QLatin1String("response") && ns == Dav)
        response_ = {};
    else if (name == QLatin1String("propstat"))
        propstat_ = {};
    else if (path_.contains(QLatin1String("resourcetype")) && name == QLatin1String("collection"))
        propstat_.isCollection = true;
    else if (path_.contains(QLatin1String("resourcetype")) && name == QLatin1String("addressbook") && ns == CardDav)
        propstat_.isAddressBook = true;
}

void DavMultistatusReader::endElement()
{
    const QString name = path_.takeLast();
    const QString parent = path_.isEmpty() ? QString() : path_.last();
    // Copied and cleared so that the parent's end tag does not see this child's text.
    const QString text = text_;
    text_.clear();
    if (name == QLatin1String("href")) {
        if (parent == QLatin1String("response"))
            response_.href = text.trimmed();
        else if (parent == QLatin1String("current-user-principal"))
            propstat_.principal = text.trimmed();
        else if (parent == QLatin1String("addressbook-home-set"))
            propstat_.addressBookHomes.append(text.trimmed());
    } else if (name == QLatin1String("status")) {
        if (parent == QLatin1String("response"))
            response_.status = statusOf(text);
        else if (parent == QLatin1String("propstat"))
            propstat_.status = statusOf(text);
    } else if (name == QLatin1String("getetag")) {
        // Kept as the server sent it, quotes included.
        propstat_.etag = text.trimmed().toUtf8();
    } else if (name == QLatin1String("address-data")) {
        propstat_.addressData = text.toUtf8();
    } else if (name == QLatin1String("displayname")) {
        propstat_.displayName = text.trimmed();
    } else if (name == QLatin1String("sync-token") && parent == QLatin1String("multistatus")) {
        syncToken_ = text.trimmed().toUtf8();
    } else if (name == QLatin1String("propstat")) {
        // A non-2xx propstat, such as a 404 naming properties the resource lacks, leaves the
        // response untouched. Each successful propstat replaces the earlier values, while the two
        // type flags are ORed.
        if (propstat_.status >= 200 && propstat_.status < 300) {
            response_.found = true;
            response_.etag = propstat_.etag;
            response_.addressData = std::move(propstat_.addressData);
            response_.isCollection |= propstat_.isCollection;
            response_.isAddressBook |= propstat_.isAddressBook;
            response_.displayName = propstat_.displayName;
            response_.principal = propstat_.principal;
            response_.addressBookHomes = propstat_.addressBookHomes;
        }
        propstat_ = {};
    } else if (name == QLatin1String("response")) {
        // Called as each response ends, while the rest of the document may still be arriving.
        onResponse_(std::move(response_));
        response_ = {};
    }
}
