#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <functional>

// Reads a WebDAV multistatus (RFC 4918) as it arrives, piece by piece, and hands over each
// <response> as soon as it ends: no more than one response and the text being read is held,
// whatever the size of the whole. Only the properties a CardDAV sync asks for are kept.
struct DavResponse
{
    QString href;
    int status = 0;             // the response's own status (sync-collection's 404 for a removed card), or 0
    bool found = false;         // a propstat with a 2xx status came with it
    QByteArray etag;
    QByteArray addressData;     // a card from addressbook-multiget
    bool isCollection = false;
    bool isAddressBook = false;
    QString displayName;
    QString principal;          // current-user-principal's href
    QStringList addressBookHomes; // addressbook-home-set's hrefs
};

class DavMultistatusReader
{
public:
    // A text longer than this (a card, a name) ends the reading with an error.
    static constexpr qsizetype MaxTextBytes = 32 * 1024 * 1024;

    explicit DavMultistatusReader(std::function<void(DavResponse &&)> onResponse) : onResponse_(std::move(onResponse)) {}

    bool feed(QByteArrayView piece, QString &error);
    // The body has ended: false when it ended inside the document.
    bool finish(QString &error);
    QByteArray syncToken() const { return syncToken_; }

private:
    bool read(QString &error);
    bool tooLong(QString &error) const;
    void startElement();
    void endElement();
    static int statusOf(const QString &line);

    QXmlStreamReader xml_;
    std::function<void(DavResponse &&)> onResponse_;
    QStringList path_;       // the local names of the open elements, DAV: and CardDAV alike
    DavResponse response_;
    DavResponse propstat_;   // the properties of the propstat being read
    QString text_;
    qint64 tokens_ = 0;
    qsizetype unread_ = 0;   // bytes fed since the reader last gave a token, which it holds
    bool ended_ = false;
    QByteArray syncToken_;
};

// Where an href, as a server gives it (a path or a whole URL, percent-encoded), lies: its path.
QString HrefPath(const QString &href);
