#include "contacts/CsvContactFields.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString IsoDate(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

std::optional<QString> FullDate(int year, int month, int day)
{
    if (!QDate(year, month, day).isValid())
        return std::nullopt;
    return IsoDate(year, month, day);
}

std::optional<QString> DateWithoutYear(int month, int day)
{
    if (!QDate(2000, month, day).isValid()) // a leap year, so that 29 February is a date
        return std::nullopt;
    return QStringLiteral("--%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QString> ReadCsvDate(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty() || text == u"0/0/00" || text == u"0/0/0000")
        return QString();

    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression slashed(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));

    QRegularExpressionMatch match = iso.match(text);
    if (match.hasMatch())
        return FullDate(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    match = noYear.match(text);
    if (match.hasMatch())
        return DateWithoutYear(match.capturedView(1).toInt(), match.capturedView(2).toInt());
    match = slashed.match(text);
    if (match.hasMatch()) {
        int month = match.capturedView(1).toInt();
        int day = match.capturedView(2).toInt();
        if (month > 12 && day <= 12)
            std::swap(month, day);
        return FullDate(match.capturedView(3).toInt(), month, day);
    }
    return std::nullopt;
}

void SetContactName(Contact &contact, const QString &given, const QString &family, const QStringList &fallbacks)
{
    if (!family.isEmpty() && !given.isEmpty()) {
        contact.formattedName = family + QLatin1String(", ") + given;
        contact.familyName = family;
        contact.givenName = given;
    } else if (!given.isEmpty() || !family.isEmpty()) {
        // One part alone is the whole name, which the book keeps as the family name.
        contact.formattedName = given + family;
        contact.familyName = contact.formattedName;
    } else {
        for (const QString &fallback : fallbacks) {
            if (!fallback.isEmpty()) {
                // A name with no parts is kept whole as the family name.
                contact.formattedName = fallback;
                contact.familyName = fallback;
                return;
            }
        }
    }
}

QString JoinedName(const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + u' ' + second;
}

WrittenName NameToWrite(const Contact &contact)
{
    if (!contact.givenName.isEmpty())
        return {contact.givenName, contact.familyName};
    if (!contact.familyName.isEmpty())
        return {contact.familyName, QString()};
    return {contact.formattedName, QString()};
}

QStringList SplitJoinedValues(const QString &cell)
{
    if (!cell.contains(QLatin1String(" ::: ")))
        return cell.isEmpty() ? QStringList() : QStringList{cell};
    QStringList values;
    for (const QString &value : cell.split(QLatin1String(" ::: "))) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            values.append(trimmed);
    }
    return values;
}

QString PlainLabel(const QString &label)
{
    return label.startsWith(QLatin1String("* ")) ? label.mid(2).trimmed() : label.trimmed();
}

void KeepCellsBeyondHeader(Contact &contact, const QStringList &row, qsizetype headerSize)
{
    for (qsizetype column = headerSize; column < row.size(); ++column) {
        const QString value = row[column].trimmed();
        if (!value.isEmpty())
            contact.others.emplace_back(QStringLiteral("Column %1").arg(column + 1), value);
    }
}

bool IsEmptyRow(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &cell) {
        return std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.isSpace(); });
    });
}
