#pragma once

#include "sync/HttpConnection.h"
#include "sync/ServerCertificate.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

// Requests to a WebDAV server, one at a time, each waited for: what a sync needs, which
// does one thing after another. The connection is kept alive from one request to the next.
// - Plain http:// is refused except to this computer (a loopback address), so that no
//   password and no contact crosses a network unencrypted; TLS certificates are checked by
//   the system's rules, and one they refuse is taken only when its fingerprint is the one
//   the user trusts (ServerCertificate.h); otherwise refusedCertificate() tells which it was.
// - The password goes only to the host it was given for, never where a redirect leads.
// - A response body is handed to a reader piece by piece as it arrives and never held
//   whole here, nor read ahead of the reader by more than a piece (HttpConnection.h); one
//   larger than maxResponseBytes, a server silent for longer than timeoutMs, or an answer
//   taking ten times that, ends the request with an error, so a hostile server cannot flood
//   memory or hold the sync forever.
class DavConnection
{
public:
    // trustedCertificate: the fingerprint of a certificate the user trusts though the system
    // does not, or empty.
    DavConnection(const QUrl &server, const QString &user, const QString &password, const QString &trustedCertificate = {});

    struct Response
    {
        int status = 0;        // 0 when no answer came: error says why
        QByteArray etag;       // the ETag header, if any
        QUrl location;         // the Location header of a redirect, resolved
        QString error;         // no answer, or the reader refused the body
    };

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // Reads the body's pieces; returns false to stop (error() of the reader is then given).
    using BodyReader = std::function<bool(QByteArrayView piece, QString &error)>;

    Response send(const QByteArray &method, const QUrl &url, const Headers &headers = {}, const QByteArray &body = {},
                  const BodyReader &reader = {});

    // Why the URL may not be used, or an empty string.
    static QString refusal(const QUrl &url);

    // The certificate that the last request was refused for; null when it was not.
    const RefusedCertificate &refusedCertificate() const { return refused_; }

    // A large address book on a small server may take a minute before its listing starts.
    int timeoutMs = 120'000;
    qint64 maxResponseBytes = 64 * 1024 * 1024;

private:
    // Whether to take a certificate that the system's rules refused: only the one the user trusts.
    bool takeCertificate(const QSslCertificate &shown, const QList<QSslError> &errors);

    HttpConnection http_;
    QUrl server_;
    QByteArray authorization_;
    QString trustedCertificate_;
    RefusedCertificate refused_;
};

// "the server answered METHOD URL with 500 Internal Server Error", for error sentences.
QString DescribeAnswer(const QByteArray &method, const QUrl &url, const DavConnection::Response &response);
