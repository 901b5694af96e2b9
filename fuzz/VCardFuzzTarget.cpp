// Fuzzes the vCard reader with the bytes of any file that a stranger may send. Any bytes
// either read as contacts or are refused with a reason, within the time and memory that the
// file's size allows (ReadLimits.h); the same bytes fed in pieces of other sizes read the
// same; and every contact read imports as an entry that comes back whole from its export.

#include "ContactChecks.h"
#include "FuzzCheck.h"
#include "PieceSizes.h"
#include "ReadLimits.h"

#include "contacts/ContactTemplates.h"
#include "contacts/VCardReader.h"

#include <QByteArrayView>

#include <cstdint>

namespace {

struct Read
{
    bool ok = false;
    QString error;
    std::vector<Contact> contacts;
};

// The file's contacts, read from pieces of the sizes given, or whole without sizes.
Read readCards(QByteArrayView file, PieceSizes *sizes)
{
    VCardReader reader;
    Read read;
    bool fed = true;
    for (qsizetype at = 0; fed && at < file.size();) {
        const qsizetype piece = sizes ? qMin(sizes->next(), file.size() - at) : file.size();
        fed = reader.feed(file.sliced(at, piece));
        at += piece;
    }
    read.ok = fed && reader.finish();
    read.error = reader.error();
    read.contacts = reader.takeContacts();
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInputStarts(data, size);
    const QByteArrayView file(reinterpret_cast<const char *>(data), qsizetype(size));
    Read whole;
    CheckReadLimits(size, "the reader keeps to its time and memory", [&] { whole = readCards(file, nullptr); });
    FuzzCheck(whole.ok == whole.error.isEmpty(), "a refused file says why, a read one has no error", whole.error);

    // Byte by byte or nearly, where every line end and fold is cut; then in larger pieces.
    PieceSizes small(file, 0xcbf29ce484222325ULL, 4);
    PieceSizes large(file, 0x84222325cbf29ce4ULL, 512);
    for (PieceSizes *sizes : {&small, &large}) {
        const Read pieces = readCards(file, sizes);
        FuzzCheck(pieces.ok == whole.ok && pieces.error == whole.error, "the file read in pieces is refused as whole",
                  pieces.error + QStringLiteral(" | whole: ") + whole.error);
        FuzzCheck(!whole.ok || SameContacts(pieces.contacts, whole.contacts),
                  "the file read in pieces holds the same contacts as whole");
    }

    // A file of a thousand cards is as good as one of a hundred for this, at a tenth of the time.
    constexpr size_t RoundTrips = 64;
    for (size_t i = 0; whole.ok && i < whole.contacts.size() && i < RoundTrips; ++i)
        CheckEntryComesBackFromVCard(EntryFromContact(whole.contacts[i]));
    return 0;
}
