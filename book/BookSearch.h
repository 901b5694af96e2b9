#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

class PhoneBookStore;

// The texts of an entry in the order a search looks at them: the name, then the pages of
// the main window from left to right.
enum class EntryText { Name, Phones, Address, Notes };

struct PhoneEntry;
// The entry's text of that name.
QString TextOf(const PhoneEntry &entry, EntryText text);

// Where a search found its text: a text of one entry, and the characters matched there,
// counted in UTF-16 code units of the text as decoded, line breaks as the book stores them.
struct TextMatch
{
    EntryText text = EntryText::Name;
    qsizetype from = 0;
    qsizetype length = 0;
};

struct EntryMatch
{
    int entry = -1;
    TextMatch match;
};

// Finds a text in the book's entries as a person reads them. Unless the case is to match,
// capitals and small letters are alike; accents never count ("e" finds "é" and the other
// way round), and letters that are written out in plain letters are the same as those
// letters ("ss" finds "ß", "ae" finds "æ", typographic quotes and dashes the typewriter's).
// A search of digits, with or without the separators people put in numbers, finds the
// digits whatever separators stand between them in the book: "5550142" finds "555-0142",
// "(555) 0142" and "+1 555 0142".
//
// A loaded entry is searched in the file's own bytes, through a table made once per search
// for the code page's 256 bytes; only where one byte does not make one character (the
// double-byte code pages of some Windows systems) and for the editor's entries is a text
// decoded first. So a search costs about what a scan of the book's bytes costs.
class BookSearch
{
public:
    BookSearch(const QString &what, bool matchCase);

    // Whether there is anything to look for: a text of marks or blanks alone has nothing.
    bool isEmpty() const { return pattern_.empty(); }
    bool isNumber() const { return number_; }

    // The first match in the entry, its texts taken in EntryText's order.
    std::optional<TextMatch> matchEntry(const PhoneBookStore &book, int index) const;

    // Looks at up to `budget` entries, going from the entry after `next` (or before it,
    // backward) round the book, and stops at the first that matches; `next` and `left` (the
    // entries still to look at) carry over from one call to the next, so that a long search
    // can give way to the user between calls. The caller sets left to the book's count and
    // next to the selected entry before the first call.
    std::optional<EntryMatch> findFrom(const PhoneBookStore &book, int &next, int &left, bool backward,
                                       int budget) const;

    // The folding of one character: what it reads as, in folded units. Public for the tests.
    QString foldedText(const QString &text) const;

private:
    struct Fold
    {
        std::array<char16_t, 4> units{};
        unsigned char size = 0;
    };
    Fold foldOf(char32_t character) const;

    template <typename Units>
    qsizetype matchAt(const Units &units, qsizetype at, int firstUnit) const;
    template <typename Units>
    std::optional<std::pair<qsizetype, qsizetype>> find(const Units &units, qsizetype from) const;
    std::optional<std::pair<qsizetype, qsizetype>> findInBytes(const char *bytes, qsizetype size) const;
    std::optional<std::pair<qsizetype, qsizetype>> findInText(const QString &text) const;

    bool matchCase_;
    bool number_ = false;
    std::vector<char16_t> pattern_;
    bool singleByte_;
    std::array<Fold, 256> byteFolds_;           // what each byte of the code page reads as
    std::array<unsigned char, 256> startsAt_{}; // for each byte, the bits of its units that can start a match
};
