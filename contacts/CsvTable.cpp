#include "contacts/CsvTable.h"

#include "contacts/Utf8Text.h"

#include "platform/AnsiCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Far more than any contacts program writes and any entry could hold, so that a file of
// commas or one endless field is refused before it takes the memory of many times its size.
constexpr qsizetype MaxFieldsPerRow = 10000;
constexpr qsizetype MaxFieldBytes = 1 << 20;

bool NeedsQuotes(QStringView field)
{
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
    out += u'"';
    qsizetype start = 0;
    for (qsizetype quote; (quote = field.indexOf(u'"', start)) >= 0; start = quote + 1) {
        out += QStringView(field).mid(start, quote + 1 - start);
        out += u'"';
    }
    out += QStringView(field).mid(start);
    out += u'"';
}

// Tab, line feed and carriage return are the only control characters of a text file.
bool IsControlCharacter(char byte)
{
    return uchar(byte) < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

bool IsValidUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoded in pieces into one buffer, so that the check costs no copy of the whole file;
    // the buffer no larger than the bytes need, and not cleared, since it is only written.
    constexpr qsizetype Piece = 1 << 16;
    // Two more for a character cut between pieces or at the end, which the decoder writes as one.
    const std::unique_ptr<char16_t[]> buffer(new char16_t[size_t(utf8.requiredSpace(std::min(Piece, bytes.size())) + 2)]);
    QChar *const decoded = reinterpret_cast<QChar *>(buffer.get());
    for (qsizetype start = 0; start < bytes.size(); start += Piece) {
        utf8.appendToBuffer(decoded, bytes.sliced(start, std::min(Piece, bytes.size() - start)));
        if (utf8.hasError())
            return false;
    }
    utf8.appendToBuffer(decoded, QByteArrayView()); // a character cut off at the end
    return !utf8.hasError();
}

} // namespace

CsvWriter::CsvWriter(const QStringList &header, qsizetype expectedBytes)
{
    bytes_.reserve(expectedBytes + 3);
    bytes_ += Utf8Bom;
    WriteRow(header);
}

CsvWriter::CsvWriter(qsizetype expectedBytes)
{
    bytes_.reserve(expectedBytes);
}

QByteArray CsvHeaderBytes(const QStringList &header)
{
    CsvWriter writer(header, 0);
    return writer.Take();
}

std::vector<qsizetype> CsvFieldEnds(QByteArrayView row, const std::vector<int> &fields)
{
    std::vector<qsizetype> ends;
    ends.reserve(fields.size());
    int field = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < row.size() && ends.size() < fields.size(); ++i) {
        const char c = row[i];
        if (c == '"') {
            quoted = !quoted; // a doubled quote closes and opens again
            continue;
        }
        if (quoted || (c != ',' && c != '\r'))
            continue;
        while (ends.size() < fields.size() && fields[ends.size()] == field)
            ends.push_back(i);
        ++field;
    }
    return ends;
}

qsizetype CsvWriter::WriteRow(const QStringList &fields)
{
    row_.clear();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row_ += u',';
        AppendField(row_, fields[i]);
    }
    row_ += QLatin1String("\r\n");
    QStringEncoder utf8(QStringEncoder::Utf8);
    const qsizetype at = bytes_.size();
    bytes_.resize(at + utf8.requiredSpace(row_.size()));
    char *end = utf8.appendToBuffer(bytes_.data() + at, row_);
    bytes_.truncate(end - bytes_.constData());
    return at;
}

char CsvSeparatorOf(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(Utf8Bom)))
        bytes = bytes.sliced(3);
    qsizetype commas = 0, semicolons = 0, tabs = 0;
    // The header row ends where the readers end it: a quote opens a quoted field only at a
    // field's start (after any of the three), and is taken as it stands anywhere else.
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote } state = State::FieldStart;
    for (const char c : bytes) {
        if (state == State::Quoted) {
            if (c == '"')
                state = State::AfterQuote;
            continue;
        }
        if (state == State::AfterQuote && c == '"') { // a doubled quote
            state = State::Quoted;
            continue;
        }
        if (c == '\r' || c == '\n')
            break;
        if (c == ',' || c == ';' || c == '\t') {
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
            state = State::FieldStart;
            continue;
        }
        state = state == State::FieldStart && c == '"' ? State::Quoted : State::Unquoted;
    }
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

QString CsvSeparatorName(char separator)
{
    return separator == ';' ? QStringLiteral("semicolons") : separator == '\t' ? QStringLiteral("tabs") : QStringLiteral("commas");
}

CsvReader::CsvReader(QByteArrayView bytes, char separator) : separator_(separator)
{
    if (bytes.startsWith(QByteArrayView(Utf8Bom))) {
        bytes = bytes.sliced(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        converted_ = QString(utf16(bytes.sliced(2))).toUtf8();
        bytes = converted_;
    } else {
        utf8_ = IsValidUtf8(bytes);
    }
    // Old DOS programs end a text file with Ctrl+Z.
    if (bytes.endsWith('\x1A'))
        bytes.chop(1);
    bytes_ = bytes;

    // A file with a control character is no text, and is not read at all.
    const auto control = std::find_if(bytes.begin(), bytes.end(), IsControlCharacter);
    if (control != bytes.end()) {
        const QByteArrayView before = bytes.first(control - bytes.begin());
        const qsizetype line = 1 + before.count('\n') + before.count('\r') - before.count("\r\n");
        error_ = QStringLiteral("Line %1 holds a control character (0x%2) that no text file holds: "
                                "the file is not a CSV file.")
                     .arg(line)
                     .arg(uchar(*control), 2, 16, QLatin1Char('0'));
    }
}

QString CsvReader::Decode(QByteArrayView field) const
{
    if (field.isEmpty())
        return QString();
    // A file that is not UTF-8 throughout still has its UTF-8 fields read as such, so that a
    // field reads the same whether the import sees the whole file or the piece it is in.
    return utf8_ || IsValidUtf8(field) ? Utf8Text(field)
                                       : AnsiCodePage::toUnicode(field.data(), field.size(), AnsiCodePage::Windows1252);
}

bool CsvReader::FailAtLongField()
{
    error_ = QStringLiteral("Line %1 holds a field of more than %2 bytes: the file is not a contacts file.")
                 .arg(line_)
                 .arg(MaxFieldBytes);
    return false;
}

bool CsvReader::ReadRow(QStringList &row)
{
    row.clear();
    if (!error_.isEmpty())
        return false;
    const char *const data = bytes_.data();
    const char separator = separator_;
    const qsizetype size = bytes_.size();
    qsizetype &i = position_;

    // Empty lines hold no row.
    while (i < size && (data[i] == '\r' || data[i] == '\n')) {
        if (data[i] == '\n' || i + 1 == size || data[i + 1] != '\n')
            ++line_;
        ++i;
    }
    if (i == size)
        return false;

    for (;;) {
        QString field;
        if (data[i] == '"') {
            // A quoted field: everything up to the lone closing quote, line breaks included.
            // Most are taken from the file as they stand; one with doubled quotes or text
            // after its closing quote is put together first.
            const qsizetype firstLine = line_;
            QByteArray joined;
            bool isJoined = false;
            qsizetype start = ++i;
            qsizetype end;
            for (;;) {
                if (i == size) {
                    error_ = QStringLiteral("The file ends inside a quoted field that begins on line %1.").arg(firstLine);
                    return false;
                }
                const char byte = data[i];
                if (byte == '"') {
                    if (i + 1 < size && data[i + 1] == '"') {
                        joined.append(data + start, i + 1 - start);
                        if (joined.size() > MaxFieldBytes)
                            return FailAtLongField();
                        isJoined = true;
                        i += 2;
                        start = i;
                        continue;
                    }
                    end = i++;
                    break;
                }
                if (byte == '\n' || (byte == '\r' && !(i + 1 < size && data[i + 1] == '\n')))
                    ++line_;
                ++i;
            }
            if (!isJoined && (i == size || data[i] == separator || data[i] == '\r' || data[i] == '\n')) {
                if (end - start > MaxFieldBytes)
                    return FailAtLongField();
                field = Decode(QByteArrayView(data + start, end - start));
            } else {
                joined.append(data + start, end - start);
                // Text after the closing quote is kept as it stands.
                start = i;
                while (i < size && data[i] != separator && data[i] != '\r' && data[i] != '\n')
                    ++i;
                joined.append(data + start, i - start);
                if (joined.size() > MaxFieldBytes)
                    return FailAtLongField();
                field = Decode(joined);
            }
        } else {
            const qsizetype start = i;
            while (i < size && data[i] != separator && data[i] != '\r' && data[i] != '\n')
                ++i;
            if (i - start > MaxFieldBytes)
                return FailAtLongField();
            field = Decode(QByteArrayView(data + start, i - start));
        }
        row.append(std::move(field));
        if (row.size() > MaxFieldsPerRow) {
            error_ = QStringLiteral("Line %1 holds more than %2 fields: the file is not a contacts file.")
                         .arg(line_)
                         .arg(MaxFieldsPerRow);
            return false;
        }

        if (i < size && data[i] == separator) {
            ++i;
            if (i == size) { // a comma at the very end: one more empty field
                row.append(QString());
                return true;
            }
            continue;
        }
        // The end of the row: CR LF, LF, CR or the end of the file.
        if (i < size) {
            i += (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
            ++line_;
        }
        return true;
    }
}
