#include "contacts/TextPieces.h"

#include <QFile>

namespace {

// UTF-16 text without a byte-order mark shows by its zero bytes: the text of a contacts file
// begins with Latin letters ("BEGIN:VCARD", "First Name"), each a zero byte and a letter.
std::optional<QStringConverter::Encoding> utf16Of(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    const qsizetype looked = std::min<qsizetype>(bytes.size(), 256) & ~qsizetype(1);
    if (looked < 4)
        return std::nullopt;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < looked; i += 2) {
        evenZeros += bytes[i] == '\0';
        oddZeros += bytes[i + 1] == '\0';
    }
    const qsizetype units = looked / 2;
    if (evenZeros == 0 && oddZeros * 2 >= units)
        return QStringConverter::Utf16LE;
    if (oddZeros == 0 && evenZeros * 2 >= units)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the text begins after a byte-order mark and blanks.
qsizetype textStart(QByteArrayView bytes, bool atFileStart)
{
    qsizetype at = atFileStart && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < bytes.size() && isBlank(bytes[at]))
        ++at;
    return at;
}

} // namespace

QByteArray TextPieces::read()
{
    QByteArray bytes = file_.read(started_ ? pieceBytes_ : std::max<qint64>(pieceBytes_, 256));
    if (file_.error() != QFileDevice::NoError)
        return {};
    if (!started_) {
        started_ = true;
        if (const auto encoding = utf16Of(bytes))
            utf16_.emplace(*encoding); // its byte-order mark is left out
    }
    if (!utf16_)
        return checked(bytes);
    QString text = (*utf16_)(bytes);
    // A piece of one byte, or one that ends inside a pair of surrogates, may give no text yet:
    // an empty piece would end the file, so the next bytes are read for it.
    while (text.isEmpty() && !bytes.isEmpty()) {
        bytes = file_.read(pieceBytes_);
        if (file_.error() != QFileDevice::NoError)
            return {};
        text = (*utf16_)(bytes);
    }
    if (bytes.isEmpty())
        text += (*utf16_)(QByteArrayView()); // an odd byte at the end
    return checked(text.toUtf8());
}

QByteArray TextPieces::checked(QByteArray text)
{
    if (text.contains('\0')) {
        notText_ = true;
        return {};
    }
    return text;
}

QByteArray TextPieces::first()
{
    bool atFileStart = true;
    QByteArray piece;
    for (;;) {
        piece = read();
        if (piece.isEmpty())
            return {};
        const qsizetype start = textStart(piece, atFileStart);
        atFileStart = false;
        if (start < piece.size()) {
            piece.remove(0, start);
            break;
        }
    }
    // Enough to tell a vCard from a CSV file, even where the piece ends just after the blanks.
    while (piece.size() < 64) {
        const QByteArray more = read();
        if (more.isEmpty())
            break;
        piece += more;
    }
    return piece;
}

QByteArray TextPieces::next()
{
    return read();
}

QString TextPieces::error() const
{
    if (notText_)
        return QStringLiteral("It is neither a vCard file (.vcf) nor a CSV file of contacts.");
    return file_.error() == QFileDevice::NoError ? QString() : file_.errorString() + u'.';
}
