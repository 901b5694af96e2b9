#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QIODevice;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpAnswer
{
    enum class Timeout {
        None,
        Silent, // the server was silent for longer than it may be
        Total,  // the whole exchange took longer than it may
    };

    int status = 0;      // 0: no whole answer came; error says why
    HttpHeaders headers; // names in lower case
    QString error;
    Timeout timeout = Timeout::None;

    QByteArray header(const QByteArray &lowerCaseName) const;
};

// Reads one HTTP/1.1 answer from a device as its bytes arrive: the status line and headers
// (interim answers skipped), then the body by its length, in chunks, or to the end of the
// connection, handed to a reader a piece at a time. Every line is bounded, so that no part
// of an answer is held whole: a server's answer is a stranger's bytes.
class HttpAnswerReader
{
public:
    // Takes the body piece by piece, with the answer's status and headers; returns false to
    // stop reading.
    using BodyReader = std::function<bool(const HttpAnswer &head, QByteArrayView piece)>;
    // Waits until the device holds more than `have` bytes. False when it never will: the
    // connection ended, or time ran out, which it then sets in the answer.
    using Wait = std::function<bool(qint64 have, HttpAnswer &answer)>;

    static constexpr qint64 PieceBytes = 1 << 20;

    HttpAnswerReader(QIODevice &device, Wait wait) : device_(device), wait_(std::move(wait)) {}

    // True when the whole answer was read; otherwise answer.error says why.
    bool read(QByteArrayView method, const BodyReader &reader);

    HttpAnswer answer;
    bool sawBytes = false; // none: the server closed a kept-alive connection before answering
    bool keepAlive = true;

private:
    bool waitForMoreThan(qint64 have);
    bool readLine(QByteArray &line);
    bool readHead();
    bool readBody(qint64 count, bool untilClosed, const BodyReader &reader);
    bool readChunks(const BodyReader &reader);
    bool fail(const QString &error);

    QIODevice &device_;
    Wait wait_;
};
