#include "book/BookSearch.h"

#include "book/BookFormat.h"
#include "book/PhoneBookStore.h"
#include "platform/AnsiCodePage.h"

#include <QHash>

namespace {

// Letters that Unicode does not take apart into a plain letter and an accent, as a reader
// of a Western European alphabet spells them in plain letters, and the typographer's quotes
// and dashes, which a keyboard types as the typewriter's.
const QHash<char32_t, QString> &plainSpellings()
{
    static const QHash<char32_t, QString> spellings = {
        {U'\u00DF', QStringLiteral("ss")}, {U'\u1E9E', QStringLiteral("SS")}, {U'\u00E6', QStringLiteral("ae")},
        {U'\u00C6', QStringLiteral("AE")}, {U'\u0153', QStringLiteral("oe")}, {U'\u0152', QStringLiteral("OE")},
        {U'\u00F8', QStringLiteral("o")},  {U'\u00D8', QStringLiteral("O")},  {U'\u0111', QStringLiteral("d")},
        {U'\u0110', QStringLiteral("D")},  {U'\u00F0', QStringLiteral("d")},  {U'\u00D0', QStringLiteral("D")},
        {U'\u0142', QStringLiteral("l")},  {U'\u0141', QStringLiteral("L")},  {U'\u00FE', QStringLiteral("th")},
        {U'\u00DE', QStringLiteral("TH")}, {U'\u0131', QStringLiteral("i")},  {U'\u2018', QStringLiteral("'")},
        {U'\u2019', QStringLiteral("'")},  {U'\u201A', QStringLiteral("'")},  {U'\u201B', QStringLiteral("'")},
        {U'\u2032', QStringLiteral("'")},  {U'\u201C', QStringLiteral("\"")}, {U'\u201D', QStringLiteral("\"")},
        {U'\u201E', QStringLiteral("\"")}, {U'\u201F', QStringLiteral("\"")}, {U'\u2033', QStringLiteral("\"")},
        {U'\u2010', QStringLiteral("-")},  {U'\u2011', QStringLiteral("-")},  {U'\u2012', QStringLiteral("-")},
        {U'\u2013', QStringLiteral("-")},  {U'\u2014', QStringLiteral("-")},  {U'\u2015', QStringLiteral("-")},
        {U'\u2212', QStringLiteral("-")},
    };
    return spellings;
}

bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// What people write between the digits of one number; a line break ends the number.
bool isNumberSeparator(char16_t unit)
{
    return unit == u' ' || unit == u'-' || unit == u'.' || unit == u'(' || unit == u')' || unit == u'/';
}

} // namespace

QString TextOf(const PhoneEntry &entry, EntryText text)
{
    switch (text) {
    case EntryText::Name: return entry.Name;
    case EntryText::Phones: return entry.Phones;
    case EntryText::Address: return entry.Address;
    case EntryText::Notes: return entry.Notes;
    }
    return {};
}

BookSearch::Fold BookSearch::foldOf(char32_t character) const
{
    QString folded;
    const auto spelled = plainSpellings().constFind(character);
    if (spelled != plainSpellings().constEnd()) {
        folded = *spelled;
    } else {
        // Compatibility decomposition takes accents off their letters (and makes "fi" of the
        // ligature, "2" of the superscript); the accents, marks of their own, then go.
        const QString decomposed = QString::fromUcs4(&character, 1).normalized(QString::NormalizationForm_KD);
        for (const QChar unit : decomposed)
            if (!unit.isMark())
                folded += unit;
    }
    if (!matchCase_)
        folded = folded.toCaseFolded();
    Fold fold;
    // The few characters that decompose into more than four units (Arabic ligatures of whole
    // phrases) keep their first four; the search text is folded the same way.
    fold.size = static_cast<unsigned char>(std::min<qsizetype>(folded.size(), qsizetype(fold.units.size())));
    std::copy_n(folded.utf16(), fold.size, fold.units.begin());
    return fold;
}

QString BookSearch::foldedText(const QString &text) const
{
    QString folded;
    for (const char32_t character : text.toUcs4()) {
        const Fold fold = foldOf(character);
        folded.append(reinterpret_cast<const QChar *>(fold.units.data()), fold.size);
    }
    return folded;
}

BookSearch::BookSearch(const QString &what, bool matchCase)
    : matchCase_(matchCase), singleByte_(AnsiCodePage::maxBytesPerCodeUnit() == 1)
{
    const QString folded = foldedText(what.trimmed());
    bool anyDigit = false;
    number_ = true;
    for (const QChar unit : folded) {
        anyDigit = anyDigit || isDigit(unit.unicode());
        number_ = number_ && (isDigit(unit.unicode()) || isNumberSeparator(unit.unicode()) || unit == u'+');
    }
    number_ = number_ && anyDigit;
    for (const QChar unit : folded)
        if (!number_ || isDigit(unit.unicode()))
            pattern_.push_back(unit.unicode());
    if (pattern_.empty() || !singleByte_)
        return;
    for (int byte = 0; byte < 256; ++byte) {
        const char asByte = char(byte);
        const QString character = AnsiCodePage::toUnicode(&asByte, 1);
        byteFolds_[byte] = character.size() == 1 ? foldOf(character.at(0).unicode()) : Fold{};
        for (int unit = 0; unit < byteFolds_[byte].size; ++unit)
            if (byteFolds_[byte].units[unit] == pattern_.front())
                startsAt_[byte] |= 1u << unit;
    }
}

// Whether the search text's units follow from the given unit of the character at `at` on,
// a number's separators skipped between its digits; the end of the match when they do
// (with any accents that stand as characters of their own after it), or -1.
template <typename Units>
qsizetype BookSearch::matchAt(const Units &units, qsizetype at, int firstUnit) const
{
    size_t matched = 0;
    for (qsizetype i = at; i < units.size(); ++i, firstUnit = 0) {
        const Fold &fold = units.fold(i);
        for (int unit = firstUnit; unit < fold.size; ++unit) {
            if (fold.units[unit] == pattern_[matched]) {
                if (++matched < pattern_.size())
                    continue;
                qsizetype end = i + 1;
                while (end < units.size() && units.fold(end).size == 0)
                    ++end;
                return end;
            }
            if (!(number_ && matched > 0 && isNumberSeparator(fold.units[unit])))
                return -1;
        }
    }
    return -1;
}

// The first match in the characters, as its first character and its end.
template <typename Units>
std::optional<std::pair<qsizetype, qsizetype>> BookSearch::find(const Units &units, qsizetype from) const
{
    for (qsizetype i = from; i < units.size(); ++i) {
        for (unsigned starts = units.startsAt(i); starts; starts &= starts - 1) {
            const qsizetype end = matchAt(units, i, __builtin_ctz(starts));
            if (end >= 0)
                return std::make_pair(i, end);
        }
    }
    return std::nullopt;
}

namespace {

// The bytes of a loaded text, each read through the search's table.
template <typename Fold>
struct BytesAsFolded
{
    const unsigned char *bytes;
    qsizetype count;
    const std::array<Fold, 256> &folds;
    const std::array<unsigned char, 256> &starts;

    qsizetype size() const { return count; }
    const Fold &fold(qsizetype i) const { return folds[bytes[i]]; }
    unsigned startsAt(qsizetype i) const { return starts[bytes[i]]; }
};

// A decoded text, its characters folded one by one.
template <typename Fold>
struct CharactersAsFolded
{
    std::vector<Fold> folds;
    std::vector<qsizetype> starts; // where each character starts in the text; one more at its end
    char16_t first;

    qsizetype size() const { return qsizetype(folds.size()); }
    const Fold &fold(qsizetype i) const { return folds[size_t(i)]; }
    unsigned startsAt(qsizetype i) const
    {
        unsigned bits = 0;
        for (int unit = 0; unit < folds[size_t(i)].size; ++unit)
            if (folds[size_t(i)].units[unit] == first)
                bits |= 1u << unit;
        return bits;
    }
};

} // namespace

std::optional<std::pair<qsizetype, qsizetype>> BookSearch::findInBytes(const char *bytes, qsizetype size) const
{
    const BytesAsFolded<Fold> units{reinterpret_cast<const unsigned char *>(bytes), size, byteFolds_, startsAt_};
    // Most bytes start no match; this loop, a table look-up a byte, is where the time goes.
    qsizetype i = 0;
    while (true) {
        while (i < size && !startsAt_[units.bytes[i]])
            ++i;
        if (i == size)
            return std::nullopt;
        for (unsigned starts = startsAt_[units.bytes[i]]; starts; starts &= starts - 1) {
            const qsizetype end = matchAt(units, i, __builtin_ctz(starts));
            if (end >= 0)
                return std::make_pair(i, end);
        }
        ++i;
    }
}

std::optional<std::pair<qsizetype, qsizetype>> BookSearch::findInText(const QString &text) const
{
    CharactersAsFolded<Fold> units{{}, {}, pattern_.front()};
    units.folds.reserve(size_t(text.size()));
    units.starts.reserve(size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size();) {
        units.starts.push_back(i);
        const char32_t character = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                                       ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                       : text.at(i).unicode();
        units.folds.push_back(foldOf(character));
        i += character > 0xFFFF ? 2 : 1;
    }
    units.starts.push_back(text.size());
    const auto found = find(units, 0);
    if (!found)
        return std::nullopt;
    return std::make_pair(units.starts[size_t(found->first)], units.starts[size_t(found->second)]);
}

std::optional<TextMatch> BookSearch::matchEntry(const PhoneBookStore &book, int index) const
{
    if (pattern_.empty())
        return std::nullopt;
    constexpr std::array<EntryText, 4> order = {EntryText::Name, EntryText::Phones, EntryText::Address,
                                                EntryText::Notes};
    const PhoneBookStore::Entry &entry = book.entries_[size_t(index)];
    for (const EntryText text : order) {
        std::optional<std::pair<qsizetype, qsizetype>> found;
        if (entry.made) {
            found = findInText(TextOf(*entry.made, text));
        } else {
            // The file stores the texts as name, address, notes, phones.
            constexpr std::array<int, 4> stored = {0, 3, 1, 2};
            const QByteArrayView bytes = RecordTexts(book.bytes_.constData() + entry.recordAt)[stored[int(text)]];
            found = singleByte_ ? findInBytes(bytes.data(), bytes.size())
                                : findInText(AnsiCodePage::toUnicode(bytes.data(), bytes.size()));
        }
        if (found)
            return TextMatch{text, found->first, found->second - found->first};
    }
    return std::nullopt;
}

std::optional<EntryMatch> BookSearch::findFrom(const PhoneBookStore &book, int &next, int &left, bool backward,
                                               int budget) const
{
    for (; left > 0 && budget > 0; --left, --budget) {
        const int count = book.EntryCount();
        if (count == 0)
            break;
        // The book may have changed between calls; the walk goes on from where it can.
        if (next < 0 || next >= count)
            next = backward ? 0 : count - 1;
        next = backward ? (next + count - 1) % count : (next + 1) % count;
        if (const std::optional<TextMatch> match = matchEntry(book, next)) {
            --left;
            return EntryMatch{next, *match};
        }
    }
    return std::nullopt;
}
