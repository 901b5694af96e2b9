#include "book/BookFormat.h"

#include "platform/AnsiCodePage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int StampBytes = 10;
constexpr quint16 TagEmpty = 0;
constexpr quint16 TagInteger = 2;
constexpr int TextsPerRecord = 4;

quint16 unsigned16At(const char *at)
{
    return quint16(quint8(at[0]) | quint8(at[1]) << 8);
}

// Reads the bytes front to back; whatever lies past their end reads as zero bytes.
class BookReader
{
public:
    explicit BookReader(const QByteArray &bytes) : bytes_(bytes) {}

    qsizetype position() const { return position_; }

    QByteArray take(qsizetype count)
    {
        QByteArray field = bytes_.mid(position_, count);
        if (field.size() < count)
            field.append(count - field.size(), '\0');
        position_ += count;
        return field;
    }

    quint16 takeUnsigned16()
    {
        // Past the end, as in the many blank records a short file may promise, a field
        // costs nothing.
        if (position_ >= bytes_.size()) {
            position_ += 2;
            return 0;
        }
        if (position_ + 2 <= bytes_.size()) {
            const quint16 value = unsigned16At(bytes_.constData() + position_);
            position_ += 2;
            return value;
        }
        const QByteArray field = take(2);
        return unsigned16At(field.constData());
    }

    // Steps over a text.
    void skipText() { position_ += takeUnsigned16(); }

private:
    const QByteArray &bytes_;
    qsizetype position_ = 0;
};

char *putUnsigned16(char *out, quint16 value)
{
    out[0] = char(value & 0xFF);
    out[1] = char(value >> 8);
    return out + 2;
}

QString fieldName(int slot)
{
    static const char *const names[] = {"name", "address", "notes", "phone numbers"};
    return QString::fromLatin1(names[slot]);
}

QString entryLabel(const PhoneBookStore &book, int index)
{
    const QString name = book.NameAt(index);
    return name.isEmpty() ? QStringLiteral("Entry %1 (no name)").arg(index + 1)
                          : QStringLiteral("Entry %1 (\"%2\")").arg(index + 1).arg(name.left(60));
}

// The four texts in the order the file stores them.
std::array<const QString *, TextsPerRecord> storedTexts(const PhoneEntry &entry)
{
    return {&entry.Name, &entry.Address, &entry.Notes, &entry.Phones};
}

qsizetype recordSize(const char *record)
{
    const char *at = record;
    for (int slot = 0; slot < TextsPerRecord; ++slot)
        at += 2 + unsigned16At(at);
    return at - record;
}

// The stamp and the tagged last index, as a save writes them.
QByteArray headerOf(const PhoneBookStore &book)
{
    QByteArray header(StampBytes + 4, Qt::Uninitialized);
    char *out = AnsiCodePage::encodeInto(header.data(), SavedFileStamp);
    if (book.LastIndex()) {
        out = putUnsigned16(out, TagInteger);
        out = putUnsigned16(out, quint16(*book.LastIndex()));
    } else {
        out = putUnsigned16(out, TagEmpty);
    }
    header.truncate(out - header.constData());
    return header;
}

// How the file counts a text's bytes in the code page, for a message about a text too long.
QString howBytesAreCounted(AnsiCodePage::CodePage codePage)
{
    switch (AnsiCodePage::maxBytesPerCodeUnit(codePage)) {
    case 1:
        return QStringLiteral("each character takes one byte, each line break two");
    case 2:
        return QStringLiteral("in code page %1 a character takes one or two bytes, each line break two")
            .arg(AnsiCodePage::number(codePage));
    default:
        return QStringLiteral("in code page %1 a character takes one to four bytes, each line break two")
            .arg(AnsiCodePage::number(codePage));
    }
}

} // namespace

std::array<QByteArrayView, 4> RecordTexts(const char *record)
{
    std::array<QByteArrayView, TextsPerRecord> texts;
    const char *at = record;
    for (QByteArrayView &text : texts) {
        text = QByteArrayView(at + 2, unsigned16At(at));
        at += 2 + text.size();
    }
    return texts;
}

bool ParseBook(QByteArray bytes, PhoneBookStore &book, QString *problem)
{
    BookReader reader(bytes);
    const QString stamp = AnsiCodePage::toUnicode(reader.take(StampBytes));
    std::optional<qint16> lastIndex;
    const quint16 tag = reader.takeUnsigned16();
    if (tag == TagInteger) {
        lastIndex = qint16(reader.takeUnsigned16());
        if (*lastIndex < 0 || *lastIndex >= MaxEntries) {
            *problem = QStringLiteral("it claims %1 entries, and a book holds 1 to %2.")
                           .arg(int(*lastIndex) + 1)
                           .arg(MaxEntries);
            return false;
        }
    } else if (tag != TagEmpty) {
        *problem = QStringLiteral("its entry count is marked with type %1, not 0 or 2.").arg(tag);
        return false;
    }

    // Where each record lies. A record that the end of the bytes cuts short reads as if the
    // missing bytes were zeros, so the kept bytes get those zeros and every record lies whole.
    std::vector<PhoneBookStore::Entry> entries(lastIndex.value_or(0) + 1);
    for (PhoneBookStore::Entry &entry : entries) {
        entry.recordAt = reader.position();
        for (int slot = 0; slot < TextsPerRecord; ++slot)
            reader.skipText();
    }
    const qsizetype end = reader.position();
    QByteArray kept = std::move(bytes);
    if (end > kept.size())
        kept.append(end - kept.size(), '\0');

    book.FileStamp = stamp;
    book.lastIndex_ = lastIndex;
    book.bytes_ = std::move(kept);
    book.entries_ = std::move(entries);
    return true;
}

std::optional<QByteArray> SerialiseBook(const PhoneBookStore &book, QString *problem, AnsiCodePage::CodePage codePage)
{
    // A book saved as it was read is the very bytes it was read from: every entry loaded and
    // where it was read, one after another, with the same header and nothing behind them.
    const QByteArray header = headerOf(book);
    const auto isAsRead = [&book, &header] {
        qsizetype offset = header.size();
        for (const PhoneBookStore::Entry &entry : book.entries_) {
            if (entry.made || entry.recordAt != offset)
                return false;
            offset += recordSize(book.bytes_.constData() + entry.recordAt);
        }
        return offset == book.bytes_.size() && book.bytes_.startsWith(header);
    };
    if (isAsRead())
        return book.bytes_;

    // Room enough for the whole book, however many bytes the code page takes for a character.
    const int bytesPerCodeUnit = AnsiCodePage::maxBytesPerCodeUnit(codePage);
    qsizetype capacity = header.size();
    for (const PhoneBookStore::Entry &entry : book.entries_) {
        if (!entry.made) {
            capacity += recordSize(book.bytes_.constData() + entry.recordAt);
            continue;
        }
        for (const QString *text : storedTexts(*entry.made))
            capacity += 2 + text->size() * bytesPerCodeUnit;
    }
    QByteArray bytes(capacity, Qt::Uninitialized);
    char *out = std::copy(header.cbegin(), header.cend(), bytes.data());

    // Loaded records that follow each other in the kept bytes are copied in one piece.
    const char *runStart = nullptr;
    const char *runEnd = nullptr;
    const auto copyRun = [&] {
        std::memcpy(out, runStart, size_t(runEnd - runStart));
        out += runEnd - runStart;
        runStart = runEnd = nullptr;
    };
    for (int index = 0; index < book.EntryCount(); ++index) {
        const PhoneBookStore::Entry &entry = book.entries_[size_t(index)];
        if (!entry.made) {
            const char *record = book.bytes_.constData() + entry.recordAt;
            if (record != runEnd) {
                if (runStart)
                    copyRun();
                runStart = record;
            }
            runEnd = record + recordSize(record);
            continue;
        }
        if (runStart)
            copyRun();
        const auto texts = storedTexts(*entry.made);
        for (int slot = 0; slot < int(texts.size()); ++slot) {
            // The text's length in bytes is known once it is written; it goes in front.
            char *text = out + 2;
            out = AnsiCodePage::encodeInto(text, *texts[slot], codePage);
            const qsizetype length = out - text;
            if (length > MaxTextBytes) {
                // Counted as the file counts: in the code page's bytes, two for a line break.
                *problem = QStringLiteral("%1 has %2 text that is too long: it takes %3 bytes in the "
                                          "file, %4 more than the %5 a text may take (%6).")
                               .arg(entryLabel(book, index), fieldName(slot))
                               .arg(length)
                               .arg(length - MaxTextBytes)
                               .arg(MaxTextBytes)
                               .arg(howBytesAreCounted(codePage));
                return std::nullopt;
            }
            putUnsigned16(text - 2, quint16(length));
        }
    }
    if (runStart)
        copyRun();
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QVector<int> EntriesWithUnstorableCharacters(const PhoneBookStore &book)
{
    QVector<int> found;
    for (int index = 0; index < book.EntryCount(); ++index) {
        const PhoneBookStore::Entry &entry = book.entries_[size_t(index)];
        if (!entry.made)
            continue;
        for (const QString *text : storedTexts(*entry.made)) {
            if (!AnsiCodePage::canEncode(*text)) {
                found.append(index);
                break;
            }
        }
    }
    return found;
}

qsizetype BookExtent::bytesNeeded(const QByteArray &firstBytes)
{
    const auto fieldAt = [&firstBytes](qsizetype offset) { return unsigned16At(firstBytes.constData() + offset); };
    if (textsLeft_ < 0) {
        const qsizetype tagEnd = StampBytes + 2;
        if (firstBytes.size() < tagEnd)
            return tagEnd;
        const quint16 tag = fieldAt(StampBytes);
        if (tag == TagEmpty) {
            next_ = tagEnd;
            textsLeft_ = TextsPerRecord;
        } else if (tag == TagInteger) {
            if (firstBytes.size() < tagEnd + 2)
                return tagEnd + 2;
            const qint16 lastIndex = qint16(fieldAt(tagEnd));
            // A header that is no book's is all the parser needs to say so.
            if (lastIndex < 0 || lastIndex >= MaxEntries)
                return tagEnd + 2;
            next_ = tagEnd + 2;
            textsLeft_ = TextsPerRecord * (qint64(lastIndex) + 1);
        } else {
            return tagEnd;
        }
    }
    while (textsLeft_ > 0 && next_ + 2 <= firstBytes.size()) {
        next_ += 2 + fieldAt(next_);
        --textsLeft_;
    }
    return next_ + 2 * textsLeft_;
}

qint64 BookExtent::finishWalk(qint64 fileSize, const std::function<bool(qint64 offset, char field[2])> &fieldAt)
{
    // A header that is no book's is all the parser needs to say so.
    if (textsLeft_ < 0)
        return StampBytes + 4;
    while (textsLeft_ > 0 && next_ < fileSize) {
        char field[2] = {0, 0};
        if (!fieldAt(next_, field))
            return -1;
        next_ += 2 + unsigned16At(field);
        --textsLeft_;
    }
    return next_ + 2 * textsLeft_;
}
