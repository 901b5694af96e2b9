#include "sync/HttpConnection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace {

// A status line, a header or a chunk's size line: far longer than any server writes.
constexpr qint64 MaxLineBytes = 64 * 1024;
constexpr int MaxHeaderLines = 500;

bool holdsLineBreak(const QByteArray &text)
{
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

QByteArray HttpConnection::Answer::header(const QByteArray &lowerCaseName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

// One request and its answer on an open socket.
class HttpConnection::Exchange
{
public:
    Exchange(QSslSocket &socket, const QElapsedTimer &clock, int idleMs, int totalMs)
        : socket_(socket), clock_(clock), idleMs_(idleMs), totalMs_(totalMs)
    {
    }

    bool readAnswer(const QByteArray &method, const BodyReader &reader);

    Answer answer;
    bool sawBytes = false;  // of the answer: none means the server closed a kept-alive connection unused
    bool keepAlive = true;

private:
    bool waitForMoreThan(qint64 have);
    bool readLine(QByteArray &line);
    bool readHead();
    bool readBody(qint64 count, bool untilClosed, const BodyReader &reader);
    bool readChunks(const BodyReader &reader);
    bool fail(const QString &error);

    QSslSocket &socket_;
    const QElapsedTimer &clock_;
    int idleMs_;
    int totalMs_;
};

bool HttpConnection::Exchange::fail(const QString &error)
{
    if (answer.error.isEmpty())
        answer.error = error;
    return false;
}

// Waits until the socket holds more than `have` bytes. False when it never will: the
// connection ended (answer.error stays empty) or time ran out.
bool HttpConnection::Exchange::waitForMoreThan(qint64 have)
{
    while (socket_.bytesAvailable() <= have) {
        if (socket_.state() != QAbstractSocket::ConnectedState)
            return false;
        const qint64 total = totalMs_ - clock_.elapsed();
        const qint64 left = std::min<qint64>(idleMs_, total);
        const Timeout ending = total <= idleMs_ ? Timeout::Total : Timeout::Silent;
        if (left <= 0) {
            answer.timeout = ending;
            return fail(QStringLiteral("no answer in time"));
        }
        QEventLoop loop;
        QTimer silence;
        silence.setSingleShot(true);
        silence.setTimerType(Qt::PreciseTimer);
        QObject::connect(&silence, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket_, &QIODevice::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket_, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
        silence.start(int(left));
        loop.exec();
        if (!silence.isActive() && socket_.bytesAvailable() <= have) {
            answer.timeout = ending;
            return fail(QStringLiteral("no answer in time"));
        }
    }
    sawBytes = true;
    return true;
}

bool HttpConnection::Exchange::readLine(QByteArray &line)
{
    while (!socket_.canReadLine()) {
        if (socket_.bytesAvailable() > MaxLineBytes)
            return fail(QStringLiteral("the server's answer holds a line of more than 64 KB"));
        if (!waitForMoreThan(socket_.bytesAvailable()))
            return fail(QStringLiteral("the connection was closed before the answer ended"));
    }
    line = socket_.readLine(MaxLineBytes + 1);
    if (!line.endsWith('\n'))
        return fail(QStringLiteral("the server's answer holds a line of more than 64 KB"));
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return true;
}

bool HttpConnection::Exchange::readHead()
{
    QByteArray line;
    // Interim answers (100 Continue) come before the one that counts.
    do {
        if (!readLine(line))
            return false;
        const QList<QByteArray> words = line.split(' ');
        bool isNumber = false;
        answer.status = words.size() >= 2 && words[0].startsWith("HTTP/1.") ? words[1].toInt(&isNumber) : 0;
        if (!isNumber || answer.status < 100 || answer.status > 999)
            return fail(QStringLiteral("the server's answer is no HTTP/1.1"));
        keepAlive = words[0] != "HTTP/1.0";
        answer.headers.clear();
        for (int count = 0;; ++count) {
            if (!readLine(line))
                return false;
            if (line.isEmpty())
                break;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || count >= MaxHeaderLines)
                return fail(QStringLiteral("the server's answer has a header that is no HTTP"));
            answer.headers.append({line.first(colon).trimmed().toLower(), line.sliced(colon + 1).trimmed()});
        }
    } while (answer.status < 200 && answer.status != 101);
    const QByteArray connection = answer.header("connection").toLower();
    if (connection.contains("close"))
        keepAlive = false;
    else if (connection.contains("keep-alive"))
        keepAlive = true;
    return true;
}

// Hands `count` bytes of the body to the reader as they come, or all until the server
// closes the connection.
bool HttpConnection::Exchange::readBody(qint64 count, bool untilClosed, const BodyReader &reader)
{
    while (untilClosed || count > 0) {
        if (!waitForMoreThan(0)) {
            if (untilClosed && answer.error.isEmpty())
                return true;
            return fail(QStringLiteral("the connection was closed before the answer ended"));
        }
        const QByteArray piece = socket_.read(untilClosed ? PieceBytes : std::min(count, PieceBytes));
        count -= piece.size();
        if (reader && !reader(answer, piece))
            return fail(QStringLiteral("the answer was not read to its end"));
    }
    return true;
}

bool HttpConnection::Exchange::readChunks(const BodyReader &reader)
{
    QByteArray line;
    for (;;) {
        if (!readLine(line))
            return false;
        bool isNumber = false;
        const qsizetype extension = line.indexOf(';');
        const qint64 size = (extension < 0 ? line : line.first(extension)).trimmed().toLongLong(&isNumber, 16);
        if (!isNumber || size < 0)
            return fail(QStringLiteral("the server's answer is cut into chunks wrongly"));
        if (size == 0)
            break;
        if (!readBody(size, false, reader) || !readLine(line))
            return false;
        if (!line.isEmpty())
            return fail(QStringLiteral("the server's answer is cut into chunks wrongly"));
    }
    for (int count = 0;; ++count) { // trailers, which say nothing wanted here
        if (!readLine(line))
            return false;
        if (line.isEmpty())
            return true;
        if (count >= MaxHeaderLines)
            return fail(QStringLiteral("the server's answer has a header that is no HTTP"));
    }
}

bool HttpConnection::Exchange::readAnswer(const QByteArray &method, const BodyReader &reader)
{
    if (!readHead())
        return false;
    if (method == "HEAD" || answer.status == 204 || answer.status == 304 || answer.status == 101)
        return true;
    if (answer.header("transfer-encoding").toLower().contains("chunked"))
        return readChunks(reader);
    const QByteArray length = answer.header("content-length");
    if (length.isEmpty()) {
        keepAlive = false;
        return readBody(0, true, reader);
    }
    bool isNumber = false;
    const qint64 size = length.toLongLong(&isNumber);
    if (!isNumber || size < 0)
        return fail(QStringLiteral("the server's answer has a length that is no number"));
    return readBody(size, false, reader);
}

HttpConnection::HttpConnection(CertificateCheck certificateCheck) : certificateCheck_(std::move(certificateCheck)) {}

HttpConnection::~HttpConnection() = default;

HttpConnection::Answer HttpConnection::exchange(const QByteArray &method, const QUrl &url, const Headers &headers,
                                                const QByteArray &body, const BodyReader &reader, int idleMs, int totalMs)
{
    QElapsedTimer clock;
    clock.start();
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
        socket_->write(request);
        Exchange exchange(*socket_, clock, idleMs, totalMs);
        const bool whole = exchange.readAnswer(method, reader);
        if (!whole || !exchange.keepAlive) {
            socket_->abort();
            socket_.reset();
        }
        if (!whole && reused && !exchange.sawBytes && exchange.answer.timeout == Timeout::None && attempt == 1)
            continue;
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
    socket.setReadBufferSize(PieceBytes);
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [this, &socket](const QList<QSslError> &errors) {
        const QSslCertificate shown = socket.peerCertificate();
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
        answer.timeout = total <= idleMs ? Timeout::Total : Timeout::Silent;
        if (left <= 0)
            break;
        QEventLoop loop;
        QTimer silence;
        silence.setSingleShot(true);
        silence.setTimerType(Qt::PreciseTimer);
        QObject::connect(&silence, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
        silence.start(int(left));
        loop.exec();
        if (!silence.isActive() && !ready())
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
