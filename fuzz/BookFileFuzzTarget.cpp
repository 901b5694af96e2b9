// Fuzzes the book's file code itself: LoadBook, SaveBook and the store's AppendEntry,
// RemoveEntryAt and SortByName, run on a book file on a tmpfs (/dev/shm when there is one),
// with another program writing the file now and then; after every step the store, the
// file and the answers are checked against a small model of the format (BookModel.h).
//
// An input is the first book file (a 16-bit length and that many bytes), then steps, each a
// byte that picks it and the bytes it takes: Append (four texts, each a length byte and
// that many bytes), Remove (an index byte), Sort, Save, Load, and Write, another program's
// write of the file (a 16-bit length and that many bytes).

#include "BookModel.h"

#include "book/BookFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// The input, read front to back; past its end it gives nothing.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return at_ >= size_; }
    int byte() { return at_ < size_ ? data_[at_++] : 0; }
    int word() { return byte() | byte() << 8; }
    QByteArray bytes(size_t count)
    {
        count = std::min(count, size_ - std::min(at_, size_));
        const QByteArray taken(reinterpret_cast<const char *>(data_ + at_), qsizetype(count));
        at_ += count;
        return taken;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

const QString &folder()
{
    static QTemporaryDir directory(QDir(QFileInfo::exists("/dev/shm") ? "/dev/shm" : QDir::tempPath())
                                       .filePath("tavorine-fuzz-XXXXXX"));
    static const QString path = directory.path();
    return path;
}

// Puts the file's last change well in the past, each time at another moment, as a file
// left alone: the reader then has no reason to wait for a writer to finish.
void leaveAlone(const QString &path)
{
    static qint64 moment = 1000000000;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(++moment), 0}};
    check(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// Another program writes the file.
void writeAsAnotherProgram(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    leaveAlone(path);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Whether the store holds the model's book: the same last index, every name, and every text
// of the first and last entries (decoding all texts of a book that claims thousands of
// entries would slow the search down and adds nothing that the saved bytes do not show).
bool holds(const PhoneBookStore &book, const ModelBook &model)
{
    constexpr int Compared = 32;
    if (book.LastIndex().has_value() != model.lastIndex.has_value()
        || (model.lastIndex && int(*book.LastIndex()) != *model.lastIndex)
        || book.EntryCount() != int(model.entries.size()))
        return false;
    for (int index = 0; index < book.EntryCount(); ++index) {
        const auto &texts = model.entries[size_t(index)];
        if (book.NameAt(index) != ModelDecode(texts[0]))
            return false;
        if (index < Compared || index >= book.EntryCount() - Compared) {
            const PhoneEntry entry = book.EntryAt(index);
            if (entry.Name != ModelDecode(texts[0]) || entry.Address != ModelDecode(texts[1])
                || entry.Notes != ModelDecode(texts[2]) || entry.Phones != ModelDecode(texts[3]))
                return false;
        }
    }
    return true;
}

// Loads the book into the store and the model from the file; false when it is no book.
bool load(PhoneBookStore &book, std::optional<ModelBook> &model, const QString &path)
{
    const BookFileResult result = LoadBook(book, folder());
    const std::optional<ModelBook> read = ModelBook::read(fileBytes(path));
    check(result.ok() == read.has_value());
    if (!read)
        return false;
    model = read;
    check(holds(book, *model));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr int MostSteps = 48;
    constexpr size_t SortedAtMost = 300; // the model's sort takes the square of the entries
    const QString path = QDir(folder()).filePath(BookFileName);
    Input input(data, size);
    QFile::remove(path);
    writeAsAnotherProgram(path, input.bytes(size_t(input.word())));

    PhoneBookStore book;
    std::optional<ModelBook> model;
    if (!load(book, model, path))
        return 0;
    bool othersWrite = false; // another program wrote the file since the store last read or wrote it
    for (int step = 0; step < MostSteps && !input.atEnd(); ++step) {
        switch (input.byte() % 6) {
        case 0: { // Append
            std::array<QByteArray, 4> texts;
            for (QByteArray &text : texts)
                text = input.bytes(size_t(input.byte()));
            const bool appended =
                book.AppendEntry({ModelDecode(texts[0]), ModelDecode(texts[1]), ModelDecode(texts[2]), ModelDecode(texts[3])});
            check(appended == (model->entries.size() < 32767));
            if (appended)
                model->append(texts);
            break;
        }
        case 1: { // Remove
            const int index = input.byte();
            if (model->entries.size() < 2)
                break;
            book.RemoveEntryAt(index % int(model->entries.size()));
            model->removeAt(index % int(model->entries.size()));
            break;
        }
        case 2: // Sort
            if (model->entries.size() > SortedAtMost)
                break;
            book.SortByName();
            model->sortByName();
            break;
        case 3: { // Save
            const QByteArray before = fileBytes(path);
            BookFileResult result = SaveBook(book, folder());
            if (othersWrite) {
                // Never over another program's write unasked; replaced once agreed.
                check(result.outcome == BookFileOutcome::ChangedOnDisk && fileBytes(path) == before);
                result = SaveBook(book, folder(), result.onDisk);
            }
            check(result.ok() && !book.BookChanged);
            check(fileBytes(path) == model->written());
            check(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  == QStringList{BookFileName});
            othersWrite = false;
            // The saved book loads again as the same book.
            leaveAlone(path);
            check(load(book, model, path));
            break;
        }
        case 4: // Load
            if (!load(book, model, path))
                return 0;
            othersWrite = false;
            break;
        case 5: // another program writes the file
            writeAsAnotherProgram(path, input.bytes(size_t(input.word() % 4096)));
            othersWrite = true;
            break;
        }
        check(holds(book, *model));
    }
    return 0;
}
