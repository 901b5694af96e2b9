/*
 * A plain model of the phone book file. read walks a little-endian 16-bit tag at offset 10, then,
 * for tag 2, a signed last index, then four length-prefixed texts per entry. written lays out the
 * same fields behind a fixed ten-byte prefix. append and removeAt keep lastIndex at the entry
 * count minus one, and sortByName orders entries by their decoded first text.
 */
#include "BookModel.h"

namespace {

int byteAt(const QByteArray &file, qsizetype at)
{
    // Bytes past the end read as zero, so a short file yields zero tags and lengths instead of
    // failing.
    return at < file.size() ? quint8(file[at]) : 0;
}

int word(const QByteArray &file, qsizetype at)
{
    // Little-endian: bytes 0x02 0x01 give 2 + 256 = 258.
    return byteAt(file, at) + 256 * byteAt(file, at + 1);
}

void putWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

} // namespace

int ModelBook::claimedEntries(const QByteArray &file)
{
    const int tag = word(file, 10);
    if (tag == 0)
        return 1;
    const int lastIndex = word(file, 12);
    // The word is unsigned here, so 0xFFFF reads as 65535, exceeds 32766 and claims no entries, as
    // read refuses it.
    return tag == 2 && lastIndex <= 32766 ? lastIndex + 1 : 0;
}

std::optional<ModelBook> ModelBook::read(const QByteArray &file)
{
    ModelBook book;
    qsizetype at = 10;
    const int tag = word(file, at);
    at += 2;
    int count = 1;
    if (tag == 2) {
        int value = word(file, at);
        at += 2;
        // Reinterprets the word as signed 16-bit, so 65535 becomes -1 and is refused.
        if (value >= 32768)
            value -= 65536;
        if (value < 0 || value > 32766)
            return std::nullopt;
        book.lastIndex = value;
        count = value + 1;
    } else if (tag != 0) {
        return std::nullopt;
    }
    book.entries.reserve(size_t(count));
    for (int entry = 0; entry < count; ++entry) {
        std::array<QByteArray, 4> texts;
        for (QByteArray &text : texts) {
            const int length = word(file, at);
            at += 2;
            text = file.mid(at, length); // past the end: zeros
            // Text running past the end is padded with zeros to its full claimed length.
            text.append(length - text.size(), '\0');
            at += length;
        }
        book.entries.push_back(texts);
    }
    return book;
}

QByteArray ModelBook::written() const
{
    QByteArray out("-09/22/00-");
    // A book with no lastIndex writes tag 0 and nothing more before its entries.
    if (lastIndex) {
        putWord(out, 2);
        putWord(out, *lastIndex);
    } else {
        putWord(out, 0);
    }
    for (const auto &texts : entries) {
        for (const QByteArray &text : texts) {
            putWord(out, int(text.size()));
            out += text;
        }
    }
    return out;
}

void ModelBook::append(const std::array<QByteArray, 4> &texts)
{
    entries.push_back(texts);
    lastIndex = int(entries.size()) - 1;
}

void ModelBook::removeAt(int index)
{
    entries.erase(entries.begin() + index);
    lastIndex = int(entries.size()) - 1;
}

void ModelBook::sortByName()
{
    std::vector<QString> names;
    for (const auto &texts : entries)
        names.push_back(ModelDecode(texts[0]));
    const int n = int(entries.size());
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // Names are swapped together with entries, so each comparison key stays with its
            // entry.
            if (names[size_t(i)] > names[size_t(j)]) {
                std::swap(names[size_t(i)], names[size_t(j)]);
                std::swap(entries[size_t(i)], entries[size_t(j)]);
            }
        }
    }
}

QString ModelDecode(const QByteArray &bytes)
{
    // 0x80 to 0x9F, from the code page's published table.
    static const char16_t high[32] = {u'€', 0x81,  u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š',
                                      u'‹', u'Œ',  0x8D, u'Ž', 0x8F, 0x90, u'‘', u'’', u'“', u'”', u'•',
                                      u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ'};
    // Holds one character per byte.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const int byte = quint8(c);
        *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char16_t(byte));
    }
    return text;
}
