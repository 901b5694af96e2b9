#include "book/BookFormat.h"

#include "book/AnsiCodePage.h"

#include <array>

namespace {

constexpr int StampBytes = 10;
constexpr quint16 TagEmpty = 0;
constexpr quint16 TagInteger = 2;

// Reads the bytes front to back; whatever lies past their end reads as zero bytes.
class BookReader
{
public:
    explicit BookReader(const QByteArray &bytes) : bytes_(bytes) {}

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
        const QByteArray field = take(2);
        return quint16(quint8(field[0]) | quint8(field[1]) << 8);
    }

    QString takeText()
    {
        const qsizetype size = takeUnsigned16();
        if (position_ + size <= bytes_.size()) {
            const char *text = bytes_.constData() + position_;
            position_ += size;
            return AnsiCodePage::toUnicode(text, size);
        }
        return AnsiCodePage::toUnicode(take(size));
    }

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
std::array<const QString *, 4> storedTexts(const PhoneEntry &entry)
{
    return {&entry.Name, &entry.Address, &entry.Notes, &entry.Phones};
}

} // namespace

bool ParseBook(const QByteArray &bytes, PhoneBookStore &book, QString *problem)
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

    QVector<PhoneEntry> entries(lastIndex.value_or(0) + 1);
    for (PhoneEntry &entry : entries) {
        entry.Name = reader.takeText();
        entry.Address = reader.takeText();
        entry.Notes = reader.takeText();
        entry.Phones = reader.takeText();
    }

    book.FileStamp = stamp;
    book.lastIndex_ = lastIndex;
    book.entries_ = std::move(entries);
    return true;
}

std::optional<QByteArray> SerialiseBook(const PhoneBookStore &book, QString *problem)
{
    // A character never takes more than one byte, so this is room enough for the whole book.
    qsizetype capacity = StampBytes + 4;
    for (int index = 0; index <= book.LastIndexValue(); ++index)
        for (const QString *text : storedTexts(book.entries_[index]))
            capacity += 2 + text->size();
    QByteArray bytes(capacity, Qt::Uninitialized);
    char *out = AnsiCodePage::encodeInto(bytes.data(), SavedFileStamp);
    if (book.lastIndex_) {
        out = putUnsigned16(out, TagInteger);
        out = putUnsigned16(out, quint16(*book.lastIndex_));
    } else {
        out = putUnsigned16(out, TagEmpty);
    }
    for (int index = 0; index <= book.LastIndexValue(); ++index) {
        const auto texts = storedTexts(book.entries_[index]);
        for (int slot = 0; slot < int(texts.size()); ++slot) {
            // The text's length in bytes is known once it is written; it goes in front.
            char *text = out + 2;
            out = AnsiCodePage::encodeInto(text, *texts[slot]);
            const qsizetype length = out - text;
            if (length > MaxTextBytes) {
                *problem = QStringLiteral("%1 has %2 that is too long for the file "
                                          "(%3 characters; at most %4 fit).")
                               .arg(entryLabel(book, index), fieldName(slot) + QStringLiteral(" text"))
                               .arg(length)
                               .arg(MaxTextBytes);
                return std::nullopt;
            }
            putUnsigned16(text - 2, quint16(length));
        }
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QVector<int> EntriesWithUnstorableCharacters(const PhoneBookStore &book)
{
    QVector<int> found;
    for (int index = 0; index <= book.LastIndexValue(); ++index) {
        for (const QString *text : storedTexts(book.entries_[index])) {
            if (!AnsiCodePage::canEncode(*text)) {
                found.append(index);
                break;
            }
        }
    }
    return found;
}
