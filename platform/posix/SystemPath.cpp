/*
 * Converts file paths between the system's bytes and text without losing any byte. PathFromSystem
 * walks the bytes, and sequenceLength decides at each position whether a whole valid UTF-8
 * sequence starts there. A valid sequence is decoded as Qt decodes it, and any other byte becomes
 * the single code unit EscapedByte plus that byte. SystemPath walks the text the other way: it
 * converts each run of ordinary text to UTF-8 and turns each escape back into its byte.
 */
#include "platform/posix/SystemPath_p.h"

namespace {

// Byte b becomes U+DC00 + b. Bytes below 0x80 always form a one-byte sequence, so only escapes in
// the range U+DC80 to U+DCFF ever occur.
constexpr char16_t EscapedByte = 0xDC00;

// The length of the valid UTF-8 sequence at bytes[at], or 0 when none starts there.
int sequenceLength(const QByteArray &bytes, qsizetype at)
{
    // A position past the end reads as 0, which never continues a sequence, so a sequence cut
    // short at the end gives 0 and is escaped.
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0; };
    const auto continues = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
    const uchar first = byte(at);
    if (first < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms, so they are escaped; for example, 0xC3 0xA9
    // has length 2.
    if (first >= 0xC2 && first <= 0xDF)
        return continues(at + 1) ? 2 : 0;
    if (first >= 0xE0 && first <= 0xEF) {
        const uchar second = byte(at + 1);
        // No overlong forms, and no surrogates, which are this text's escapes.
        if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0))
            return 0;
        return continues(at + 1) && continues(at + 2) ? 3 : 0;
    }
    if (first >= 0xF0 && first <= 0xF4) {
        const uchar second = byte(at + 1);
        // A lead byte of 0xF4 followed by 0x90 or more would encode a value above U+10FFFF.
        if ((first == 0xF0 && second < 0x90) || (first == 0xF4 && second >= 0x90))
            return 0;
        return continues(at + 1) && continues(at + 2) && continues(at + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

QString PathFromSystem(const QByteArray &bytes)
{
    QString path;
    path.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = sequenceLength(bytes, at);
        if (length == 0) {
            // For example, a lone Latin-1 byte 0xE9 becomes U+DCE9.
            path.append(QChar(char16_t(EscapedByte + uchar(bytes[at]))));
            ++at;
            continue;
        }
        path.append(QString::fromUtf8(bytes.constData() + at, length));
        at += length;
    }
    return path;
}

QByteArray SystemPath(const QString &path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype plain = 0; // where the text not yet converted begins
    // The loop runs one step past the end so that the last plain run is converted.
    for (qsizetype at = 0; at <= path.size(); ++at) {
        const bool escaped = at < path.size() && path[at].unicode() >= EscapedByte + 0x80
                             && path[at].unicode() <= EscapedByte + 0xFF
                             && !(at > 0 && path[at - 1].isHighSurrogate());
        if (!escaped && at < path.size())
            continue;
        // The plain text before this point is converted before the escape's byte is appended, so
        // the bytes stay in order.
        bytes += QStringView(path).mid(plain, at - plain).toUtf8();
        if (escaped)
            bytes += char(path[at].unicode() - EscapedByte);
        plain = at + 1;
    }
    return bytes;
}
