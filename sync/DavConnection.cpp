/*
 * Implements DavConnection on top of HttpConnection. Each send() checks the URL, adds Basic
 * authorization only for the server's own scheme, host and port, and types the body as XML unless
 * the caller typed it. It then streams the answer to the reader within a byte bound, and turns the
 * ways a request can fail into sentences. The certificate callback given to http_ at construction
 * decides on each certificate the system refused. The record it writes in refused_ is cleared by
 * send() at the start of every request and completed with the host once the exchange ends.
 */
#include "sync/DavConnection.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslError>

#include <algorithm>

namespace {

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

DavConnection::DavConnection(const QUrl &server, const QString &user, const QString &password, const QString &trustedCertificate)
    : http_([this](const QSslCertificate &shown, const QList<QSslError> &errors) { return takeCertificate(shown, errors); }),
      server_(server), trustedCertificate_(FingerprintFromText(trustedCertificate))
{
    // Without a user no Authorization header is sent at all. With one, the value is "Basic "
    // followed by the base64 of "user:password" in UTF-8.
    if (!user.isEmpty())
        authorization_ = "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
}

bool DavConnection::takeCertificate(const QSslCertificate &shown, const QList<QSslError> &errors)
{
    const QString fingerprint = FingerprintOf(shown);
    // An empty trusted fingerprint never matches, so without one every certificate the system
    // refused is refused.
    if (!trustedCertificate_.isEmpty() && fingerprint == trustedCertificate_)
        return true;
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons.append(error.errorString());
    // The host is left empty here; send() fills it in after the exchange, since only it knows the
    // URL.
    refused_ = {{}, fingerprint, reasons.join(QStringLiteral("; ")), trustedCertificate_};
    return false;
}

QString DavConnection::refusal(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("%1 is no address of a server.").arg(url.toString());
    if (url.scheme() == QLatin1String("https"))
        return {};
    if (url.scheme() == QLatin1String("http")) {
        if (isLoopback(url.host()))
            return {};
        return QStringLiteral("%1 is not encrypted (http://); only https:// is used, except to this computer itself.")
            .arg(url.toString(QUrl::RemoveUserInfo));
    }
    return QStringLiteral("%1 is no http:// or https:// address.").arg(url.toString(QUrl::RemoveUserInfo));
}

DavConnection::Response DavConnection::send(const QByteArray &method, const QUrl &url, const Headers &headers,
                                            const QByteArray &body, const BodyReader &reader)
{
    Response response;
    // Cleared so that refusedCertificate() always speaks of this request alone.
    refused_ = {};
    response.error = refusal(url);
    if (!response.error.isEmpty())
        return response;
    // Redirects are followed by the callers that expect them, through refusal() again; the
    // password goes only where it was given for.
    HttpConnection::Headers sent;
    // Ports are compared as written, so an address with an explicit :443 and one without it count
    // as different places and get no password.
    if (!authorization_.isEmpty() && url.host() == server_.host() && url.port() == server_.port() && url.scheme() == server_.scheme())
        sent.append(qMakePair(QByteArray("Authorization"), authorization_));
    bool typed = false;
    for (const auto &header : headers) {
        sent.append(header);
        // A Content-Type given by the caller, such as PUT's text/vcard, keeps the XML default from
        // being added.
        typed = typed || header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!body.isEmpty() && !typed)
        sent.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml; charset=utf-8")));

    const QString target = QStringLiteral("%1 %2").arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo));
    qint64 received = 0;
    // Non-2xx bodies are counted against the bound but never reach the reader.
    const auto readBody = [&](const HttpConnection::Answer &head, QByteArrayView piece) {
        const qint64 before = received;
        received += piece.size();
        // The reader sees the answer up to the bound, so that its own bounds, which are lower,
        // come first whatever pieces the answer came in.
        const QByteArrayView read = piece.first(std::min(piece.size(), std::max<qint64>(0, maxResponseBytes - before)));
        // A refusal by the reader leaves its own message in response.error.
        if (reader && head.status >= 200 && head.status < 300 && !reader(read, response.error))
            return false;
        if (received > maxResponseBytes) {
            response.error = QStringLiteral("The server's answer to %1 grew past %2 MB; it was not read further.")
                                 .arg(target)
                                 .arg(maxResponseBytes / (1024 * 1024));
            return false;
        }
        return true;
    };
    // The second timeout is ten times the first: with the default, 120 s of silence, or 1200 s in
    // all.
    const HttpConnection::Answer answer = http_.exchange(method, url, sent, body, readBody, timeoutMs, timeoutMs * 10);
    if (!refused_.isNull())
        refused_.host = url.host();
    // Status 0 means no answer came. An error already set by the reader or the bound is kept;
    // otherwise a refused certificate is explained before timeouts and other failures.
    if (response.error.isEmpty() && answer.status == 0) {
        if (!refused_.isNull())
            response.error = DescribeRefusal(refused_);
        else if (answer.timeout == HttpConnection::Timeout::Silent)
            response.error = QStringLiteral("The server did not answer %1 in time.").arg(target);
        else if (answer.timeout == HttpConnection::Timeout::Total)
            response.error = QStringLiteral("The server took too long to answer %1.").arg(target);
        else
            response.error = QStringLiteral("%1 failed: %2.").arg(target, answer.error);
    }
    // With an error, status stays 0 even when an answer did arrive, so DescribeAnswer falls back
    // to this error.
    if (!response.error.isEmpty())
        return response;
    response.status = answer.status;
    response.etag = answer.header("etag");
    const QByteArray location = answer.header("location");
    if (!location.isEmpty())
        response.location = url.resolved(QUrl(QString::fromUtf8(location)));
    return response;
}

QString DescribeAnswer(const QByteArray &method, const QUrl &url, const DavConnection::Response &response)
{
    // No answer: the error of send() already says why.
    if (response.status == 0)
        return response.error;
    if (response.status == 401)
        return QStringLiteral("The server refused the user name or the password (it answered %1 %2 with 401).")
            .arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo));
    return QStringLiteral("The server answered %1 %2 with %3.")
        .arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo))
        .arg(response.status);
}
