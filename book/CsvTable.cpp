/*
 * Turns a CsvTable into CSV text, and CSV text back into rows of fields. Writing goes row by row
 * through AppendRow, which quotes a field only when NeedsQuotes asks for it. Reading is one pass
 * of ReadCsvRows over the text: it builds the current field and row and hands each row to the
 * result through endRow, at every line break and at the text's end.
 */
#include "book/CsvTable.h"

namespace {

bool NeedsQuotes(QStringView field)
{
    // An empty field is written bare, because two commas in a row already read back as an empty
    // field.
    if (field.isEmpty())
        return false;
    if (field.front().isSpace() || field.back().isSpace())
        return true; // some importers trim an unquoted field
    for (QChar c : field) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

void AppendField(QString &out, const QString &field)
{
    if (!NeedsQuotes(field)) {
        out += field;
        return;
    }
    // Inside the quotes each quote is doubled, so a"b is written as "a""b", which the reader turns
    // back into a"b.
    out += u'"';
    for (QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

void AppendRow(QString &out, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += u',';
        AppendField(out, fields[i]);
    }
    // Every row ends in CR LF, the last one included; the reader adds no row for the empty text
    // after it.
    out += QLatin1String("\r\n");
}

// Tab, line feed and carriage return are the only control characters of a text file.
// Ctrl+Z ends many old DOS files and is let through at the end (the caller drops it).
bool IsBinary(QChar c)
{
    return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

} // namespace

QString WriteCsvTable(const CsvTable &table)
{
    QString out;
    AppendRow(out, table.header);
    for (const QStringList &row : table.rows)
        AppendRow(out, row);
    return out;
}

CsvRows ReadCsvRows(QStringView text, qsizetype maxRows)
{
    CsvRows result;
    QStringList row;
    QString field;
    qsizetype line = 1;
    const qsizetype size = text.size();
    qsizetype i = 0;

    auto endRow = [&] {
        // A comma ends only the fields before it, so the row's last field is added here.
        row.append(field);
        field.clear();
        // A row of one empty field is an empty line.
        if (row.size() > 1 || !row.front().isEmpty())
            result.rows.push_back(std::move(row));
        row = QStringList();
    };

    while (i < size) {
        const QChar c = text[i];
        if (IsBinary(c)) {
            result.error = QStringLiteral("Line %1 holds a control character (U+%2) that no text file holds: "
                                          "the file is not a CSV file.")
                               .arg(line)
                               .arg(c.unicode(), 4, 16, QLatin1Char('0'));
            return result;
        }
        // Only a quote that opens a field starts quoting; a quote after other text falls through
        // to the unquoted run below, which keeps it.
        if (c == u'"' && field.isEmpty()) {
            // A quoted field: everything up to the lone closing quote, line breaks included.
            const qsizetype firstLine = line;
            ++i;
            for (;;) {
                if (i == size) {
                    result.error = QStringLiteral("The file ends inside a quoted field that begins on line %1.")
                                       .arg(firstLine);
                    return result;
                }
                const QChar q = text[i];
                if (q == u'"') {
                    // Two quotes in a row stand for one: "a""b" gives a"b.
                    if (i + 1 < size && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    // Text after the closing quote, as in "ab"cd, is added to the same field by
                    // the unquoted run, giving abcd.
                    ++i;
                    break;
                }
                if (IsBinary(q)) {
                    result.error = QStringLiteral("Line %1 holds a control character (U+%2) that no text file holds: "
                                                  "the file is not a CSV file.")
                                       .arg(line)
                                       .arg(q.unicode(), 4, 16, QLatin1Char('0'));
                    return result;
                }
                // Each LF, and each CR not followed by LF, counts one line, so CR LF counts once,
                // at its LF; the count serves only to name lines in messages.
                if (q == u'\n' || (q == u'\r' && !(i + 1 < size && text[i + 1] == u'\n')))
                    ++line;
                // A field's text is copied in runs, not character by character.
                qsizetype end = i + 1;
                // The run stops at a quote, a line break or a control character, so each of these
                // is checked on the next turn of the loop.
                while (end < size && text[end] != u'"' && text[end] != u'\n' && text[end] != u'\r'
                       && !IsBinary(text[end]))
                    ++end;
                field += text.mid(i, end - i);
                i = end;
            }
            continue;
        }
        if (c == u',') {
            row.append(field);
            field.clear();
            ++i;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            i += (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ? 2 : 1;
            ++line;
            endRow();
            // The row is kept before the check, so a read that stops here holds maxRows + 1 rows;
            // with maxRows 3, the fourth row fails it.
            if (qsizetype(result.rows.size()) > maxRows) {
                result.error = QStringLiteral("The file holds more than %1 rows.").arg(maxRows);
                return result;
            }
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && text[end] != u',' && text[end] != u'\r' && text[end] != u'\n' && !IsBinary(text[end]))
            ++end;
        field += text.mid(i, end - i);
        i = end;
    }
    // A last row with no line break after it is still kept, and a trailing comma gives it an empty
    // last field; text that ends in a line break leaves both field and row empty and adds nothing.
    if (!field.isEmpty() || !row.isEmpty())
        endRow();
    if (qsizetype(result.rows.size()) > maxRows)
        result.error = QStringLiteral("The file holds more than %1 rows.").arg(maxRows);
    return result;
}
