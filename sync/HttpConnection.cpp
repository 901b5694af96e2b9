/*
 * Sends one HTTP/1.1 request over a QSslSocket and reads its answer synchronously, spinning a
 * local event loop whenever it waits. exchange() builds the request bytes. It reuses the socket
 * when that is still connected to the same host, port and scheme, and otherwise calls open(). It
 * then hands the socket to an HttpAnswerReader, whose Wait is waitForMoreThan(). One clock,
 * started in exchange(), bounds both the idle time and the total time of connecting and reading.
 * The socket is dropped after a failed answer or one that does not keep the connection alive.
 */
#include "sync/HttpConnection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace {

// Runs the events until the socket has news (connected, encrypted, bytes, closed, failed) or
// the time is up; false when the time ran out with no news.
bool waitForNews(QSslSocket &socket, qint64 ms)
{
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setTimerType(Qt::PreciseTimer);
    QObject::connect(&silence, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    silence.start(int(ms));
    loop.exec();
    // A timer still running means a socket signal ended the loop first.
    return silence.isActive();
}

bool holdsLineBreak(const QByteArray &text)
{
    // A CR, LF or NUL in a header would end its line and start another header, so such a request
    // is refused.
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

QByteArray hostHeader(const QUrl &url, int defaultPort)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

} // namespace

bool HttpConnection::waitForMoreThan(qint64 have, HttpAnswer &answer, const QElapsedTimer &clock, int idleMs, int totalMs)
{
    QSslSocket &socket = *socket_;
    while (socket.bytesAvailable() <= have) {
        // A closed socket ends the wait without setting an error; the reader decides whether that
        // ends the answer.
        if (socket.state() != QAbstractSocket::ConnectedState)
            return false;
        const qint64 total = totalMs - clock.elapsed();
        // With idle 30000, total 120000 and 100000 elapsed, 20000 is left, and running out counts
        // as Total.
        const qint64 left = std::min<qint64>(idleMs, total);
        const Timeout ending = total <= idleMs ? Timeout::Total : Timeout::Silent;
        // Bytes may have come just as the timer ran out, so they are checked before giving up.
        if (left > 0 && (waitForNews(socket, left) || socket.bytesAvailable() > have))
            continue;
        answer.timeout = ending;
        answer.error = QStringLiteral("no answer in time");
        return false;
    }
    return true;
}

HttpConnection::HttpConnection(CertificateCheck certificateCheck) : certificateCheck_(std::move(certificateCheck)) {}

HttpConnection::~HttpConnection() = default;

HttpConnection::Answer HttpConnection::exchange(const QByteArray &method, const QUrl &url, const Headers &headers,
                                                const QByteArray &body, const BodyReader &reader, int idleMs, int totalMs)
{
    QElapsedTimer clock;
    clock.start();
    // Only https uses TLS; any other scheme is sent plain.
    const bool tls = url.scheme() == QLatin1String("https");
    const int defaultPort = tls ? 443 : 80;
    QByteArray request = method + ' ' + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (url.path().isEmpty())
        request += '/';
    request += " HTTP/1.1\r\nHost: " + hostHeader(url, defaultPort) + "\r\n";
    for (const auto &[name, value] : headers) {
        if (holdsLineBreak(name) || holdsLineBreak(value)) {
            Answer refused;
            refused.error = QStringLiteral("a header of the request holds a line break");
            return refused;
        }
        request += name + ": " + value + "\r\n";
    }
    // Asking for identity keeps the size on the wire equal to the size in memory; Content-Length
    // is always sent, 0 when there is no body.
    request += "Accept-Encoding: identity\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;

    // A kept-alive connection that the server closed meanwhile is opened again once.
    for (int attempt = 1;; ++attempt) {
        const bool reused = socket_ && socket_->state() == QAbstractSocket::ConnectedState && host_ == url.host()
                            && port_ == url.port(defaultPort) && tls_ == tls;
        if (!reused) {
            Answer opened = open(url.host(), url.port(defaultPort), tls, clock, idleMs, totalMs);
            if (!opened.error.isEmpty())
                return opened;
        }
        // The write is queued and goes out as the event loop runs during the waits.
        socket_->write(request);
        HttpAnswerReader exchange(*socket_, [&](qint64 have, HttpAnswer &answer) {
            return waitForMoreThan(have, answer, clock, idleMs, totalMs);
        });
        const bool whole = exchange.read(method, reader);
        if (!whole || !exchange.keepAlive) {
            socket_->abort();
            socket_.reset();
        }
        // A retry happens only on the first attempt over a reused connection that gave no byte and
        // no timeout; the whole request is then sent again on a new connection.
        if (!whole && reused && !exchange.sawBytes && exchange.answer.timeout == Timeout::None && attempt == 1)
            continue;
        // A partial answer reports status 0, as HttpAnswer promises.
        if (!whole)
            exchange.answer.status = 0;
        return exchange.answer;
    }
}

HttpConnection::Answer HttpConnection::open(const QString &host, int port, bool tls, const QElapsedTimer &clock, int idleMs,
                                            int totalMs)
{
    Answer answer;
    socket_ = std::make_unique<QSslSocket>();
    host_ = host;
    port_ = port;
    tls_ = tls;
    QSslSocket &socket = *socket_;
    // The socket buffers no more than one piece ahead of the reader.
    socket.setReadBufferSize(HttpAnswerReader::PieceBytes);
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [this, &socket](const QList<QSslError> &errors) {
        const QSslCertificate shown = socket.peerCertificate();
        // The check sees the peer's certificate or, when there is none, the first error's; without
        // a check, or when it says false, the errors stand and the connection fails.
        if (certificateCheck_ && certificateCheck_(shown.isNull() && !errors.isEmpty() ? errors.first().certificate() : shown, errors))
            socket.ignoreSslErrors(errors);
    });
    if (tls)
        socket.connectToHostEncrypted(host, quint16(port));
    else
        socket.connectToHost(host, quint16(port));
    const auto ready = [&]() { return tls ? socket.isEncrypted() : socket.state() == QAbstractSocket::ConnectedState; };
    while (!ready() && socket.state() != QAbstractSocket::UnconnectedState) {
        const qint64 total = totalMs - clock.elapsed();
        const qint64 left = std::min<qint64>(idleMs, total);
        // The kind of timeout is recorded each round in case the time runs out on this one.
        answer.timeout = total <= idleMs ? Timeout::Total : Timeout::Silent;
        if (left <= 0 || (!waitForNews(socket, left) && !ready()))
            break;
    }
    if (ready()) {
        answer.timeout = Timeout::None;
        return answer;
    }
    // Still on its way when the time ran out, or failed with a reason of its own.
    if (socket.state() == QAbstractSocket::UnconnectedState || socket.error() != QAbstractSocket::UnknownSocketError)
        answer.timeout = Timeout::None;
    answer.error = answer.timeout != Timeout::None ? QStringLiteral("no answer in time") : socket.errorString();
    socket_.reset();
    return answer;
}
