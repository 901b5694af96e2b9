/*
 * Turns a server's certificate and a fingerprint the user types into one form, 32 upper-case
 * hexadecimal pairs between colons, so the two compare as plain strings, and words a refusal for
 * the user, with the fingerprint trusted before when there is one.
 */
#include "sync/ServerCertificate.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSslCertificate>

namespace {

QString pairsOf(const QByteArray &digest)
{
    // toHex(':') gives lower-case pairs such as "ab:01"; upper-casing makes that "AB:01".
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

} // namespace

QString FingerprintOf(const QSslCertificate &certificate)
{
    return pairsOf(certificate.digest(QCryptographicHash::Sha256));
}

QString FingerprintFromText(const QString &text)
{
    QString digits = text;
    // Colons and whitespace go first, so "ab:01 …" and "AB01…" reach the check alike.
    digits.remove(QRegularExpression(QStringLiteral("[:\\s]")));
    static const QRegularExpression sha256(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Only exactly 64 hex digits pass (32 bytes); for instance a SHA-1's 40 digits give an empty
    // string.
    if (!sha256.match(digits).hasMatch())
        return {};
    return pairsOf(QByteArray::fromHex(digits.toLatin1()));
}

QString DescribeRefusal(const RefusedCertificate &refused)
{
    // An empty trusted means none was kept for the host: the certificate is unknown, not changed.
    if (refused.trusted.isEmpty())
        return QStringLiteral("The certificate of %1 is not trusted by this system (%2); its SHA-256 fingerprint is %3.")
            .arg(refused.host, refused.reasons, refused.fingerprint);
    return QStringLiteral("The certificate of %1 is not the one trusted for it: its SHA-256 fingerprint is %2, not %3, "
                          "and this system does not trust it either (%4).")
        .arg(refused.host, refused.fingerprint, refused.trusted, refused.reasons);
}
