// Fuzzes the reading of the phone book file. Any bytes either load as a book or are refused
// with a reason; the reader's walk over the length fields stops where the records end, and
// what it leaves out changes nothing; a book that loads saves, and what it saves loads
// again as the same book and saves to the same bytes.

#include "FuzzCheck.h"

#include "book/BookFormat.h"

#include <cstdint>

namespace {

// Whether a book holds what a loaded book saved as: the same last index, every name, the
// decoded texts of the first entries, and the same bytes when saved. Decoding every text of
// a book that claims thousands of entries would slow the search down tenfold and adds
// nothing that the saved bytes do not already show.
bool holdsTheSame(const PhoneBookStore &book, const PhoneBookStore &loaded, const QByteArray &loadedSaved)
{
    constexpr int DecodedEntries = 64;
    if (book.LastIndex() != loaded.LastIndex() || book.EntryCount() != loaded.EntryCount())
        return false;
    for (int index = 0; index < book.EntryCount(); ++index)
        if (book.NameAt(index) != loaded.NameAt(index)
            || (index < DecodedEntries && book.EntryAt(index) != loaded.EntryAt(index)))
            return false;
    QString problem;
    return SerialiseBook(book, &problem) == loadedSaved;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInputStarts(data, size);
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    PhoneBookStore loaded;
    QString problem;
    const bool loads = ParseBook(file, loaded, &problem);

    // What the reader leaves out of a longer file changes nothing.
    const QByteArray bounded = boundedRead(file);
    PhoneBookStore readBounded;
    QString boundedProblem;
    const bool boundedDiffers = bounded.size() != file.size();
    if (boundedDiffers)
        FuzzCheck(ParseBook(bounded, readBounded, &boundedProblem) == loads,
                  "the bytes the reader reads load as the whole file does");
    if (!loads) {
        FuzzCheck(!problem.isEmpty() && (!boundedDiffers || boundedProblem == problem),
                  "a refused book says why, the same for the bytes the reader reads");
        return 0;
    }
    FuzzCheck(loaded.EntryCount() == loaded.LastIndexValue() + 1, "a loaded book holds its last index plus one entries");

    // A loaded book is saved as it was read, so it always fits the file; what it saves
    // loads again as the same book.
    const std::optional<QByteArray> saved = SerialiseBook(loaded, &problem);
    FuzzCheck(saved.has_value(), "a loaded book saves");
    if (boundedDiffers)
        FuzzCheck(holdsTheSame(readBounded, loaded, *saved), "the bytes the reader reads hold the same book");
    PhoneBookStore reloaded;
    FuzzCheck(ParseBook(*saved, reloaded, &problem) && holdsTheSame(reloaded, loaded, *saved),
              "a saved book loads again as the same book");
    return 0;
}
