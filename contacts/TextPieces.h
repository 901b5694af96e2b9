#pragma once

#include <QByteArray>
#include <QStringDecoder>

#include <optional>

class QFile;

// A contacts file's bytes in pieces of a bounded size, as 8-bit text: a file in UTF-16 (little
// or big endian, with or without a byte-order mark, as Windows' "Unicode" saves it) comes as
// UTF-8, any other file as it stands. The readers of vCard and CSV see the same text either way.
class TextPieces
{
public:
    static constexpr qint64 PieceBytes = 1024 * 1024;

    // The first piece holds at least the bytes that tell UTF-16, however small pieceBytes is.
    explicit TextPieces(QFile &file, qint64 pieceBytes = PieceBytes) : file_(file), pieceBytes_(pieceBytes) {}

    // The first piece that holds more than blanks, with the blank lines and any byte-order mark
    // before it left out, and at least the first bytes a reader needs to tell the file's kind:
    // an empty piece when the file holds nothing else. Only the first call skips blanks.
    QByteArray first();
    // The next piece; an empty one at the end of the file or after a read error.
    QByteArray next();

    // Why the file could not be read, or empty. A NUL, in no text file, ends the pieces
    // wherever it comes, so that the piece size changes nothing.
    QString error() const;

private:
    QByteArray read();
    QByteArray checked(QByteArray text);

    QFile &file_;
    const qint64 pieceBytes_;
    std::optional<QStringDecoder> utf16_; // set once the first bytes showed UTF-16
    bool started_ = false;
    bool notText_ = false;
};
