/*
 * Each certificate takes two openssl runs: the first makes an EC key and a self-signed
 * certificate, valid for two days, in the given folder; the second reads back its SHA-256
 * fingerprint. Any run that fails, or takes longer than thirty seconds, ends the test through
 * qFatal, so a caller that gets a result always has both files.
 */
#pragma once

// Self-signed certificates that openssl makes for a test's TLS server.

#include <QProcess>
#include <QString>
#include <QStringList>

struct Certificate
{
    QString file;
    QString key;
    QString fingerprint; // as `openssl x509 -fingerprint -sha256` shows it
};

inline QByteArray runForCertificate(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The exit code means something only once the process has finished, so a timeout is checked
    // first.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

inline Certificate makeCertificate(const QString &folder, const QString &name)
{
    // The fingerprint stays empty here and is filled in only in the returned value.
    const Certificate made{folder + '/' + name + ".pem", folder + '/' + name + ".key", {}};
    runForCertificate(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                    "-keyout", made.key, "-out", made.file, "-days", "2", "-subj", "/CN=" + name});
    // "sha256 Fingerprint=AB:CD:..."
    const QByteArray shown = runForCertificate(QStringLiteral("openssl"), {"x509", "-noout", "-fingerprint", "-sha256", "-in", made.file});
    // Only the text after the first '=' is kept, and trimming drops openssl's trailing newline.
    return {made.file, made.key, QString::fromLatin1(shown.mid(shown.indexOf('=') + 1).trimmed())};
}
