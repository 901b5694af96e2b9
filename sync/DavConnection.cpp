#include "sync/DavConnection.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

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
    : server_(server), trustedCertificate_(FingerprintFromText(trustedCertificate))
{
    if (!user.isEmpty())
        authorization_ = "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
    // Redirects are followed by the callers that expect them, through refusal() again.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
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
    refused_ = {};
    response.error = refusal(url);
    if (!response.error.isEmpty())
        return response;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!authorization_.isEmpty() && url.host() == server_.host() && url.port() == server_.port() && url.scheme() == server_.scheme())
        request.setRawHeader("Authorization", authorization_);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/xml; charset=utf-8");

    QNetworkReply *reply = network_.sendCustomRequest(request, method, body);
    // Qt reads the socket no further ahead of the reader than this.
    reply->setReadBufferSize(4 << 20);
    QEventLoop loop;
    qint64 received = 0;
    const auto readBytes = [&](const QByteArray &piece) {
        const qint64 before = received;
        received += piece.size();
        // The reader sees the answer up to the bound, so that its own bounds, which are lower,
        // come first whatever pieces the answer came in.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArrayView read = QByteArrayView(piece).first(std::min(piece.size(), std::max<qint64>(0, maxResponseBytes - before)));
        if (reader && status >= 200 && status < 300 && response.error.isEmpty() && !reader(read, response.error)) {
            reply->abort();
            return;
        }
        if (received > maxResponseBytes && response.error.isEmpty()) {
            response.error = QStringLiteral("The server's answer to %1 %2 grew past %3 MB; it was not read further.")
                                 .arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo))
                                 .arg(maxResponseBytes / (1024 * 1024));
            reply->abort();
        }
    };
    const auto readPiece = [&]() {
        // Read in bounded pieces, and the bound checked against what the server sent, read or
        // not: a server that sends faster than its answer is read would otherwise fill memory
        // with the unread bytes while one large piece is read.
        constexpr qint64 PieceBytes = 1 << 20;
        while (response.error.isEmpty() && reply->bytesAvailable() > 0) {
            const bool pastBound = received + reply->bytesAvailable() > maxResponseBytes;
            const QByteArray piece = reply->read(pastBound ? maxResponseBytes - received + 1
                                                           : std::min(reply->bytesAvailable(), PieceBytes));
            if (pastBound)
                reply->abort(); // nothing more is wanted; the reader still sees the answer up to the bound
            readBytes(piece);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, readPiece);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
        const QSslCertificate shown = reply->sslConfiguration().peerCertificate();
        const QString fingerprint = FingerprintOf(shown.isNull() && !errors.isEmpty() ? errors.first().certificate() : shown);
        if (!trustedCertificate_.isEmpty() && fingerprint == trustedCertificate_) {
            reply->ignoreSslErrors(errors);
            return;
        }
        QStringList reasons;
        for (const QSslError &error : errors)
            reasons.append(error.errorString());
        refused_ = {url.host(), fingerprint, reasons.join(QStringLiteral("; ")), trustedCertificate_};
        response.error = DescribeRefusal(refused_);
    });
    // A server that trickles its answer byte by byte still ends within this time.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&]() {
        response.error = QStringLiteral("The server took too long to answer %1 %2.")
                             .arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo));
        reply->abort();
    });
    deadline.start(timeoutMs * 10);
    if (!reply->isFinished())
        loop.exec();
    if (response.error.isEmpty() && reply->isOpen())
        readPiece();
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.etag = reply->rawHeader("ETag");
    if (reply->hasRawHeader("Location"))
        response.location = url.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
    // An HTTP status that is an error is an answer; a connection lost, even halfway through
    // a body, is none.
    const QNetworkReply::NetworkError failure = reply->error();
    const bool noAnswer = failure != QNetworkReply::NoError
                          && (failure < QNetworkReply::ContentAccessDenied
                              || (failure >= QNetworkReply::ProtocolUnknownError && failure <= QNetworkReply::ProtocolFailure)
                              || response.status == 0);
    if (response.error.isEmpty() && noAnswer) {
        response.error = reply->error() == QNetworkReply::OperationCanceledError
                             ? QStringLiteral("The server did not answer %1 %2 in time.")
                                   .arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo))
                             : QStringLiteral("%1 %2 failed: %3.")
                                   .arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo), reply->errorString());
    }
    if (!response.error.isEmpty())
        response.status = 0;
    reply->deleteLater();
    return response;
}

QString DescribeAnswer(const QByteArray &method, const QUrl &url, const DavConnection::Response &response)
{
    if (response.status == 0)
        return response.error;
    if (response.status == 401)
        return QStringLiteral("The server refused the user name or the password (it answered %1 %2 with 401).")
            .arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo));
    return QStringLiteral("The server answered %1 %2 with %3.")
        .arg(QString::fromLatin1(method), url.toString(QUrl::RemoveUserInfo))
        .arg(response.status);
}
