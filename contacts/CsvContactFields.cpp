/*
 * Helpers shared by the Google and Outlook CSV readers and writers, each a free function with no
 * state. On reading, a row's cells are trimmed or kept raw, date cells become the contact's date
 * text or are told apart as no date, name parts and fallback cells become the book's name, and
 * joined cells are split into values. On writing, the contact's name is split back into given and
 * family names and each number gets its note.
 */
#include "contacts/CsvContactFields.h"

#include "contacts/ContactDates.h"

#include <algorithm>

std::optional<QString> ReadCsvDate(QStringView text)
{
    // An empty text means no date at all; nullopt means a text that is no date, which callers keep
    // elsewhere under its column.
    if (text.trimmed().isEmpty() || IsEmptyDate(text))
        return QString();
    const QString date = ReadDate(text);
    return date.isEmpty() ? std::nullopt : std::optional<QString>(date);
}

void SetContactName(Contact &contact, const QString &given, const QString &family, const QStringList &fallbacks)
{
    // Given "Ann" and family "Lee" give the listed name "Lee, Ann".
    if (!family.isEmpty() && !given.isEmpty()) {
        contact.formattedName = family + QLatin1String(", ") + given;
        contact.familyName = family;
        contact.givenName = given;
    } else if (!given.isEmpty() || !family.isEmpty()) {
        // One part alone is the whole name, which the book keeps as the family name.
        contact.formattedName = given + family;
        contact.familyName = contact.formattedName;
    } else {
        // Fallbacks are tried in order; when all are empty the contact's name fields are left as
        // they were.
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
    // A contact with only the name "Acme" writes given "Acme" and an empty family name.
    if (!contact.givenName.isEmpty())
        return {contact.givenName, contact.familyName};
    if (!contact.familyName.isEmpty())
        return {contact.familyName, QString()};
    return {contact.formattedName, QString()};
}

QString NumberWithNote(const ContactPhone &phone)
{
    // A number of kind Other carries its label in the label column, so a bracketed note would
    // repeat it.
    if (phone.kind == ContactPhone::Kind::Other || phone.label.isEmpty())
        return phone.number;
    return phone.number + QLatin1String(" (") + phone.label + u')';
}

QStringList SplitJoinedValues(const QString &cell)
{
    // A cell without the separator is one value as it stands; with it, values are trimmed and
    // empty ones dropped, so "a ::: ::: b" gives "a" and "b".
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
    // A row with no cells, or only blank cells, counts as empty.
    return std::all_of(row.begin(), row.end(), [](const QString &cell) {
        return std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.isSpace(); });
    });
}
