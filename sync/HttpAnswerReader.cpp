/*
 * Reads one HTTP/1.x answer from a device, pulling bytes only as fast as the body reader takes
 * them. read() first has readHead() take the status line and headers, skipping interim 1xx
 * answers. It then picks how the body is framed: no body for HEAD, 204, 304 and 101; chunks;
 * Content-Length; or everything until the connection closes. Every wait for bytes goes through
 * waitForMoreThan(), which calls the given Wait and marks sawBytes. Every failure goes through
 * fail(), which keeps the first error set.
 */
#include "sync/HttpAnswerReader.h"

#include <QIODevice>

#include <algorithm>

namespace {

// A status line, a header or a chunk's size line: far longer than any server writes.
constexpr qint64 MaxLineBytes = 64 * 1024;
constexpr int MaxHeaderLines = 500;

} // namespace

// Names were lower-cased when stored, so the caller must pass lower case; the first match wins,
// and an absent header gives the same empty value as an empty one.
QByteArray HttpAnswer::header(const QByteArray &lowerCaseName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

bool HttpAnswerReader::fail(const QString &error)
{
    // A timeout message that wait_ already set is not overwritten by the failure that follows it.
    if (answer.error.isEmpty())
        answer.error = error;
    return false;
}

bool HttpAnswerReader::waitForMoreThan(qint64 have)
{
    // The Wait is called only when the device holds no more than `have` bytes.
    if (device_.bytesAvailable() <= have && !wait_(have, answer))
        return false;
    sawBytes = true;
    return true;
}

bool HttpAnswerReader::readLine(QByteArray &line)
{
    while (!device_.canReadLine()) {
        // A line still without its end after 64 KB fails here instead of waiting on.
        if (device_.bytesAvailable() > MaxLineBytes)
            return fail(QStringLiteral("the server's answer holds a line of more than 64 KB"));
        // Each round needs at least one new byte beyond what is held now.
        if (!waitForMoreThan(device_.bytesAvailable()))
            return fail(QStringLiteral("the connection was closed before the answer ended"));
    }
    line = device_.readLine(MaxLineBytes + 1);
    // A line longer than the bound comes back without its newline, so it counts as too long.
    if (!line.endsWith('\n'))
        return fail(QStringLiteral("the server's answer holds a line of more than 64 KB"));
    // Accepts both CR LF and a bare LF.
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return true;
}

bool HttpAnswerReader::readHead()
{
    QByteArray line;
    // Interim answers (100 Continue) come before the one that counts.
    do {
        if (!readLine(line))
            return false;
        const QList<QByteArray> words = line.split(' ');
        bool isNumber = false;
        // "HTTP/1.1 200 OK" splits into words whose second, "200", gives 200; anything else leaves
        // isNumber false.
        answer.status = words.size() >= 2 && words[0].startsWith("HTTP/1.") ? words[1].toInt(&isNumber) : 0;
        if (!isNumber || answer.status < 100 || answer.status > 999) {
            answer.status = 0;
            return fail(QStringLiteral("the server's answer is no HTTP/1.1"));
        }
        // An HTTP/1.0 answer closes by default; the Connection header may still change this below.
        keepAlive = words[0] != "HTTP/1.0";
        // Headers of an interim answer are dropped.
        answer.headers.clear();
        for (int count = 0;; ++count) {
            if (!readLine(line))
                return false;
            if (line.isEmpty())
                break;
            const qsizetype colon = line.indexOf(':');
            // A colon at 0 means an empty name.
            if (colon <= 0 || count >= MaxHeaderLines)
                return fail(QStringLiteral("the server's answer has a header that is no HTTP"));
            answer.headers.append({line.first(colon).trimmed().toLower(), line.sliced(colon + 1).trimmed()});
        }
    } while (answer.status < 200 && answer.status != 101);
    // Only the final answer's Connection header counts; "close" wins when both words appear.
    const QByteArray connection = answer.header("connection").toLower();
    if (connection.contains("close"))
        keepAlive = false;
    else if (connection.contains("keep-alive"))
        keepAlive = true;
    return true;
}

// Hands `count` bytes of the body to the reader as they come, or all until the server
// closes the connection.
bool HttpAnswerReader::readBody(qint64 count, bool untilClosed, const BodyReader &reader)
{
    while (untilClosed || count > 0) {
        if (!waitForMoreThan(0)) {
            // For a body that runs until close, the end of the connection is its end, unless the
            // wait stopped for time.
            if (untilClosed && answer.error.isEmpty())
                return true;
            return fail(QStringLiteral("the connection was closed before the answer ended"));
        }
        // No more than is there: a read allocates all it is asked for.
        const qint64 there = std::min(device_.bytesAvailable(), PieceBytes);
        // With count 3 MB and 1.5 MB available, there is 1 MB and 1 MB is read.
        const QByteArray piece = device_.read(untilClosed ? there : std::min(count, there));
        count -= piece.size();
        // With no reader, the body is read and dropped.
        if (reader && !reader(answer, piece))
            return fail(QStringLiteral("the answer was not read to its end"));
    }
    return true;
}

bool HttpAnswerReader::readChunks(const BodyReader &reader)
{
    QByteArray line;
    for (;;) {
        if (!readLine(line))
            return false;
        bool isNumber = false;
        const qsizetype extension = line.indexOf(';');
        // The size is hex, and an extension after ';' is ignored: "1a;x=y" gives 26.
        const qint64 size = (extension < 0 ? line : line.first(extension)).trimmed().toLongLong(&isNumber, 16);
        if (!isNumber || size < 0)
            return fail(QStringLiteral("the server's answer is cut into chunks wrongly"));
        if (size == 0)
            break;
        if (!readBody(size, false, reader) || !readLine(line))
            return false;
        // The CR LF after each chunk's data must come as an empty line.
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

bool HttpAnswerReader::read(QByteArrayView method, const BodyReader &reader)
{
    if (!readHead())
        return false;
    if (method == "HEAD" || answer.status == 204 || answer.status == 304 || answer.status == 101)
        return true;
    // Chunked framing takes precedence over any Content-Length.
    if (answer.header("transfer-encoding").toLower().contains("chunked"))
        return readChunks(reader);
    const QByteArray length = answer.header("content-length");
    if (length.isEmpty()) {
        // A body framed by the close leaves no connection to reuse.
        keepAlive = false;
        return readBody(0, true, reader);
    }
    bool isNumber = false;
    const qint64 size = length.toLongLong(&isNumber);
    if (!isNumber || size < 0)
        return fail(QStringLiteral("the server's answer has a length that is no number"));
    return readBody(size, false, reader);
}
