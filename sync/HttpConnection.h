#pragma once

#include "sync/HttpAnswerReader.h"

#include <QByteArray>
#include <QList>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QElapsedTimer;
class QSslCertificate;
class QSslSocket;

// One HTTP/1.1 connection to a server, over TCP or TLS, kept alive from one request to the
// next and opened again when the server closed it meanwhile.
//
// The socket reads no further ahead than one piece: an answer reaches memory only as fast as
// its reader takes it, and a server that sends faster is held back by TCP itself. (Qt's own
// HTTP client reads the socket on a thread of its own with no such bound, so that a server
// flooding an answer fills memory while the answer is parsed.) The answer is asked for
// without compression, so its size on the wire is its size in memory.
class HttpConnection
{
public:
    using Headers = HttpHeaders;
    using Answer = HttpAnswer;
    using Timeout = HttpAnswer::Timeout;
    using BodyReader = HttpAnswerReader::BodyReader;
    // Asked when TLS finds fault with the server's certificate; true takes it all the same.
    using CertificateCheck = std::function<bool(const QSslCertificate &shown, const QList<QSslError> &errors)>;

    explicit HttpConnection(CertificateCheck certificateCheck);
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    // Sends the request and reads the answer. idleMs: the longest the server may be silent;
    // totalMs: the longest the whole exchange may take.
    Answer exchange(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body,
                    const BodyReader &reader, int idleMs, int totalMs);

private:
    // Connects the socket; an answer with an error when it could not.
    Answer open(const QString &host, int port, bool tls, const QElapsedTimer &clock, int idleMs, int totalMs);
    // Waits until the socket holds more than `have` bytes, as HttpAnswerReader asks.
    bool waitForMoreThan(qint64 have, HttpAnswer &answer, const QElapsedTimer &clock, int idleMs, int totalMs);

    CertificateCheck certificateCheck_;
    std::unique_ptr<QSslSocket> socket_;
    QString host_;
    int port_ = 0;
    bool tls_ = false;
};
