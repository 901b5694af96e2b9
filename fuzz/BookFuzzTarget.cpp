// Fuzzes the reading of the phone book file. Any bytes either load as a book or are refused
// with a reason; the reader's walk over the length fields stops where the records end, and
// what it leaves out changes nothing; a book that loads saves, and what it saves loads
// again as the same book and saves to the same bytes.

#include "book/BookFormat.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Whether two books hold the same as the file stores it: the last index, every name, the
// saved bytes of every entry, and the decoded texts of the first entries. Decoding every
// text of a book that claims thousands of entries would slow the search down tenfold and
// adds nothing that the saved bytes do not already show.
bool sameBook(const PhoneBookStore &a, const PhoneBookStore &b)
{
    constexpr int DecodedEntries = 64;
    if (a.LastIndex() != b.LastIndex() || a.EntryCount() != b.EntryCount())
        return false;
    for (int index = 0; index < a.EntryCount(); ++index)
        if (a.NameAt(index) != b.NameAt(index) || (index < DecodedEntries && a.EntryAt(index) != b.EntryAt(index)))
            return false;
    QString problem;
    return SerialiseBook(a, &problem) == SerialiseBook(b, &problem);
}

// The bytes a reader fed by BookExtent reads of a file holding these, round by round.
QByteArray boundedRead(const QByteArray &file)
{
    BookExtent extent;
    QByteArray read;
    for (qsizetype needed; (needed = extent.bytesNeeded(read)) > read.size() && read.size() < file.size();)
        read = file.left(needed);
    return read;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    PhoneBookStore loaded;
    QString problem;
    const bool loads = ParseBook(file, loaded, &problem);

    PhoneBookStore readBounded;
    QString boundedProblem;
    check(ParseBook(boundedRead(file), readBounded, &boundedProblem) == loads);
    if (!loads) {
        check(!problem.isEmpty() && boundedProblem == problem);
        return 0;
    }
    check(loaded.EntryCount() == loaded.LastIndexValue() + 1 && sameBook(loaded, readBounded));

    // A loaded book is saved as it was read, so it always fits the file.
    const std::optional<QByteArray> saved = SerialiseBook(loaded, &problem);
    check(saved.has_value());
    PhoneBookStore reloaded;
    check(ParseBook(*saved, reloaded, &problem) && sameBook(loaded, reloaded));
    check(SerialiseBook(reloaded, &problem) == saved);
    return 0;
}
