// Fuzzes the import of any file a stranger may send, as the CSV readers of Google's and
// Outlook's contacts see it (and the vCard reader, for a file that begins like a vCard):
// the file is planned into a new book whole, and in pieces of two sizes drawn from its
// bytes. Every plan is the same, made within the time and memory the file's size allows
// (ReadLimits.h), and every entry it would add comes back whole from its export as a vCard.

#include "ContactChecks.h"
#include "FuzzCheck.h"
#include "PieceSizes.h"
#include "ReadLimits.h"

#include "book/BookFormat.h"
#include "book/PhoneBookStore.h"
#include "contacts/ContactExchange.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <tuple>

namespace {

const PhoneBookStore &newBook()
{
    static const PhoneBookStore book = [] {
        PhoneBookStore fresh;
        QString problem;
        ParseBook(QByteArray(), fresh, &problem);
        return fresh;
    }();
    return book;
}

// The import reads a file, so each input becomes the one file of a folder of its own.
QString fileHolding(QByteArrayView bytes)
{
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("contacts.csv"));
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && file.write(bytes.data(), bytes.size()) == bytes.size();
    FuzzCheck(written, "the input is written to a file", file.errorString());
    return path;
}

// Refused both, or the same entries planned. A refused file may be refused for another of its
// faults when read in pieces: a CSV's header row is judged before the bytes of later pieces
// are seen.
bool samePlans(const ImportPlan &a, const ImportPlan &b)
{
    if (!a.error.isEmpty() || !b.error.isEmpty())
        return !a.error.isEmpty() && !b.error.isEmpty();
    return std::tie(a.entries, a.duplicates, a.blank, a.unstorable) == std::tie(b.entries, b.duplicates, b.blank, b.unstorable);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInputStarts(data, size);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = fileHolding(bytes);
    ImportPlan whole;
    CheckReadLimits(size, "the import keeps to its time and memory",
                    [&] { whole = PlanImport(path, newBook(), qint64(size) + 1); });

    PieceSizes sizes(bytes, 0x9e3779b97f4a7c15ULL, 600);
    for (const qint64 piece : {qint64(sizes.next() % 8 + 1), qint64(sizes.next())}) {
        const ImportPlan pieces = PlanImport(path, newBook(), piece);
        FuzzCheck(samePlans(pieces, whole), "the file read in pieces plans the same import as whole",
                  QStringLiteral("pieces of %1 bytes: %2 | whole: %3").arg(piece).arg(pieces.error, whole.error));
    }

    constexpr size_t RoundTrips = 64;
    for (size_t i = 0; i < whole.entries.size() && i < RoundTrips; ++i)
        CheckEntryComesBackFromVCard(whole.entries[i]);
    return 0;
}
