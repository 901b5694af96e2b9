#pragma once

// Reads a PDF back with poppler's pdftotext and pdfinfo (Debian's poppler-utils), apart
// from the code that wrote it.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The text of each page, in the order it was drawn (pdftotext -raw), line by line.
inline QList<QStringList> pdfPagesText(const QString &path)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                               path, QStringLiteral("-")});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0)
        qFatal("pdftotext could not read %s (is poppler-utils installed?)", qPrintable(path));
    QStringList pages = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // after the last page's form feed
    QList<QStringList> lines;
    for (const QString &page : pages)
        lines.append(page.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    return lines;
}

// What pdfinfo says of the file, "Pages" and "Page size" among it.
inline QString pdfInfo(const QString &path, const QString &field)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(120000) || info.exitCode() != 0)
        qFatal("pdfinfo could not read %s", qPrintable(path));
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(field)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).trimmed();
}

// The fonts that the file uses and does not carry (pdffonts' "emb" column).
inline QStringList pdfFontsNotEmbedded(const QString &path)
{
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    if (!fonts.waitForFinished(120000) || fonts.exitCode() != 0)
        qFatal("pdffonts could not read %s", qPrintable(path));
    QStringList missing;
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() >= 4 && columns.at(columns.size() - 5) != QLatin1String("yes"))
            missing.append(columns.first());
    }
    return missing;
}
