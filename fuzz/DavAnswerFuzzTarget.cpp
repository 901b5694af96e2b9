// Fuzzes the reading of a CardDAV server's answer with any bytes a server may send: the
// HTTP/1.1 head, the body by its length, in chunks or to the connection's end, and the
// WebDAV multistatus in it. Any bytes are read or refused with a reason, within the time and
// memory their size allows (ReadLimits.h), and read the same however the connection cuts
// them into pieces.

#include "FuzzCheck.h"
#include "PieceSizes.h"
#include "ReadLimits.h"

#include "sync/DavMultistatus.h"
#include "sync/HttpAnswerReader.h"

#include <QBuffer>
#include <QStringList>

#include <cstdint>

namespace {

struct Read
{
    bool whole = false;
    int status = 0;
    QString error;
    QStringList responses; // each response's href, status and ETag, in order
};

// The answer to a REPORT, arriving in pieces of the sizes given, or at once without sizes.
Read readAnswer(QByteArrayView bytes, PieceSizes *sizes)
{
    QByteArray arrived;
    qsizetype sent = 0;
    const auto arrive = [&]() {
        const qsizetype piece = sizes ? std::min(sizes->next(), bytes.size() - sent) : bytes.size();
        arrived.append(bytes.sliced(sent, piece));
        sent += piece;
    };
    arrive();
    QBuffer connection(&arrived);
    connection.open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    Read read;
    DavMultistatusReader multistatus([&read](DavResponse &&response) {
        read.responses.append(QStringLiteral("%1 %2 %3").arg(response.href).arg(response.status).arg(QString::fromUtf8(response.etag)));
    });
    HttpAnswerReader answer(connection, [&](qint64 have, HttpAnswer &) {
        while (connection.bytesAvailable() <= have && sent < bytes.size())
            arrive();
        return connection.bytesAvailable() > have;
    });
    QString refused;
    read.whole = answer.read("REPORT", [&](const HttpAnswer &head, QByteArrayView piece) {
        return head.status / 100 != 2 || multistatus.feed(piece, refused);
    });
    read.status = answer.answer.status;
    // As the sync takes an answer to a REPORT: a multistatus (207) read to its end, or none.
    if (read.whole && read.status == 207)
        read.whole = multistatus.finish(refused);
    else if (read.whole)
        refused = QStringLiteral("the server answered %1, no multistatus").arg(read.status);
    read.whole = read.whole && refused.isEmpty();
    read.error = refused.isEmpty() ? answer.answer.error : refused;
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInputStarts(data, size);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Read whole;
    CheckReadLimits(size, "the answer is read within its time and memory", [&] { whole = readAnswer(bytes, nullptr); });
    FuzzCheck(whole.whole == whole.error.isEmpty(), "a refused answer says why, a read one has no error", whole.error);

    // Byte by byte or nearly, where every line end and chunk is cut; then in larger pieces.
    PieceSizes small(bytes, 0x9e3779b97f4a7c15ULL, 4);
    PieceSizes large(bytes, 0x7f4a7c159e3779b9ULL, 700);
    // Qt's XML reader finds a fault of the multistatus at another point when the bytes come
    // otherwise (bytes of an encoding it holds back until more come): the answer is then
    // refused for that fault, for another one of its XML, or for a fault of the HTTP further
    // on that the reading reached meanwhile. Refused it is either way, and what was read
    // before a refusal is thrown away with it.
    const auto isXmlRefusal = [](const QString &error) { return error.startsWith(QStringLiteral("The server's answer")); };
    for (PieceSizes *sizes : {&small, &large}) {
        const Read pieces = readAnswer(bytes, sizes);
        const bool sameErrors = pieces.error == whole.error || isXmlRefusal(pieces.error) || isXmlRefusal(whole.error);
        FuzzCheck(pieces.whole == whole.whole && pieces.status == whole.status && sameErrors
                      && (!whole.whole || pieces.responses == whole.responses),
                  "the answer read in pieces reads as whole", pieces.error + QStringLiteral(" | whole: ") + whole.error);
    }
    return 0;
}
