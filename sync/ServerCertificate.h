#pragma once

#include <QString>

class QSslCertificate;

// A server's TLS certificate that this system's rules do not trust (a self-signed one, or
// one for another name), which the user may trust all the same by confirming its SHA-256
// fingerprint. The fingerprint then goes with the book's sync settings, and every later
// connection is checked against it: a server that shows another certificate is refused
// again, with the new one's fingerprint, for the user to confirm or not.
struct RefusedCertificate
{
    QString host;
    QString fingerprint;  // of the certificate the server showed, as FingerprintOf gives it
    QString reasons;      // the system's, for instance "The certificate is self-signed, and untrusted"
    QString trusted;      // the fingerprint that was trusted instead, when one was: the server's certificate changed

    bool isNull() const { return fingerprint.isEmpty(); }
};

// The certificate's SHA-256 fingerprint as browsers and `openssl x509 -fingerprint -sha256`
// show it: 32 pairs of upper-case hexadecimal digits between colons.
QString FingerprintOf(const QSslCertificate &certificate);

// A fingerprint as a user may type or paste it (any case, with colons, spaces or none) in
// the form FingerprintOf gives; an empty string when it is no SHA-256 fingerprint.
QString FingerprintFromText(const QString &text);

// What was refused, in a sentence for the user.
QString DescribeRefusal(const RefusedCertificate &refused);
