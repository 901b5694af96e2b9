// Fuzzes the book's file code itself: LoadBook, SaveBook and the store's AppendEntry,
// RemoveEntryAt and SortByName, run on a book file on a tmpfs (/dev/shm when there is one),
// with another program writing the file now and then; after every step the store, the
// file and the answers are checked against a small model of the format (BookModel.h).
//
// An input is the first book file (a 16-bit length and that many bytes), then steps, each a
// byte that picks it and the bytes it takes: Append (four texts, each a length byte and
// that many bytes), Remove (an index byte), Sort, Save, Load, Write, another program's
// write of the file (a 16-bit length and that many bytes), Delete, another program's
// removal of the file, and Fail (a step byte and an error byte), which makes one system
// call of the next save give the system's answer that the input chooses: a failure, a file
// system without unnamed files or without locks.

#include "BookModel.h"
#include "FuzzCheck.h"

#include "book/BookFile.h"
#include "platform/posix/DurableFileCalls.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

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
    // Without its own folder the target would work in the current one, among other files.
    FuzzCheck(directory.isValid(), "the target's folder is made", directory.errorString());
    static const QString path = directory.path();
    return path;
}

// Puts the file's last change well in the past, each time at another moment, as a file
// left alone: the reader then has no reason to wait for a writer to finish.
void leaveAlone(const QString &path)
{
    static qint64 moment = 1000000000;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(++moment), 0}};
    FuzzCheck(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0, "the file's time is set back");
}

// Another program writes the file.
void writeAsAnotherProgram(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
              "another program writes the file");
    file.close();
    leaveAlone(path);
}

// The file's bytes; null when there is no file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return bytes.isNull() ? QByteArray("") : bytes;
}

// The steps of a save whose system call the input may answer.
enum class Step { OpenDirectory, LockDirectory, OpenUnnamed, OpenNamed, Write, SyncData, Close, GiveName, Rename,
                  SyncDirectory, Count };

// Gives one step of the next save the answer the input chose; every other call is the real one.
class ChosenAnswers : public DurableFile::SystemCalls
{
public:
    ChosenAnswers() { DurableFile::useSystemCallsForTesting(this); }
    ~ChosenAnswers() override { DurableFile::useSystemCallsForTesting(nullptr); }
    ChosenAnswers(const ChosenAnswers &) = delete;
    ChosenAnswers &operator=(const ChosenAnswers &) = delete;

    std::optional<Step> failing;
    int error = 0;

    int openDirectory(const char *path) override
    {
        return answer(Step::OpenDirectory, [&] { return SystemCalls::openDirectory(path); });
    }
    int lockDirectory(int directory) override
    {
        return answer(Step::LockDirectory, [&] { return SystemCalls::lockDirectory(directory); });
    }
    int openUnnamed(int directory) override
    {
        return answer(Step::OpenUnnamed, [&] { return SystemCalls::openUnnamed(directory); });
    }
    int openNamed(int directory, const char *name) override
    {
        return answer(Step::OpenNamed, [&] { return SystemCalls::openNamed(directory, name); });
    }
    ssize_t write(int file, const char *data, size_t size) override
    {
        return answer(Step::Write, [&] { return SystemCalls::write(file, data, size); });
    }
    int syncData(int file) override
    {
        return answer(Step::SyncData, [&] { return SystemCalls::syncData(file); });
    }
    int close(int file) override
    {
        // The descriptor is gone also when the close reports a failure, as on Linux.
        const int closed = SystemCalls::close(file);
        return answer(Step::Close, [&] { return closed; });
    }
    int giveName(int unnamedFile, int directory, const char *name) override
    {
        return answer(Step::GiveName, [&] { return SystemCalls::giveName(unnamedFile, directory, name); });
    }
    int rename(int directory, const char *from, const char *to) override
    {
        return answer(Step::Rename, [&] { return SystemCalls::rename(directory, from, to); });
    }
    int syncDirectory(int directory) override
    {
        return answer(Step::SyncDirectory, [&] { return SystemCalls::syncDirectory(directory); });
    }

private:
    template <typename Call>
    auto answer(Step step, Call call) -> decltype(call())
    {
        if (failing != step)
            return call();
        errno = error;
        return -1;
    }
};

// What a failed step's error may be: one the system gives for that step. Where the step
// says that a file system cannot do something, the save goes on without it.
int chosenError(Step step, int choice)
{
    switch (step) {
    case Step::LockDirectory:
        return ENOLCK; // a file system without locks: the save goes on without one
    case Step::OpenUnnamed:
        return EOPNOTSUPP; // no unnamed files: the save names its file from the start
    default:
        break;
    }
    static const int errors[] = {EIO, ENOSPC, EDQUOT, EACCES, EROFS};
    return errors[choice % int(std::size(errors))];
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
    // A missing book is left as an empty file, which is a fresh book.
    const std::optional<ModelBook> read = ModelBook::read(fileBytes(path));
    FuzzCheck(result.ok() == read.has_value(), "LoadBook loads what the model reads as a book, and only that",
              result.error);
    if (!read)
        return false;
    model = read;
    FuzzCheck(holds(book, *model), "the loaded store holds the model's book");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr int MostSteps = 48;
    constexpr size_t SortedAtMost = 300; // the model's sort takes the square of the entries
    FuzzInputStarts(data, size);
    const QString path = QDir(folder()).filePath(BookFileName);
    Input input(data, size);
    QFile::remove(path);
    writeAsAnotherProgram(path, input.bytes(size_t(input.word())));

    PhoneBookStore book;
    std::optional<ModelBook> model;
    if (!load(book, model, path))
        return 0;
    bool othersWrite = false; // another program wrote the file since the store last read or wrote it
    ChosenAnswers answers;
    for (int step = 0; step < MostSteps && !input.atEnd(); ++step) {
        switch (input.byte() % 8) {
        case 0: { // Append
            std::array<QByteArray, 4> texts;
            for (QByteArray &text : texts)
                text = input.bytes(size_t(input.byte()));
            const bool appended =
                book.AppendEntry({ModelDecode(texts[0]), ModelDecode(texts[1]), ModelDecode(texts[2]), ModelDecode(texts[3])});
            FuzzCheck(appended == (model->entries.size() < 32767), "AppendEntry adds an entry while the book has room");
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
            const bool changed = book.BookChanged;
            BookFileResult result = SaveBook(book, folder());
            if (othersWrite) {
                // Never over another program's write unasked; replaced once agreed.
                FuzzCheck(result.outcome == BookFileOutcome::ChangedOnDisk && fileBytes(path) == before,
                          "a save over another program's write asks first and writes nothing");
                result = SaveBook(book, folder(), result.onDisk);
            }
            const std::optional<Step> failed = answers.failing;
            answers.failing.reset();
            FuzzCheck(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                          == (fileBytes(path).isNull() ? QStringList() : QStringList{BookFileName}),
                      "a save leaves nothing beside the book", result.error);
            if (!result.saved()) {
                // Only a step that the save cannot do without fails it, and then nothing is lost.
                FuzzCheck(failed && *failed != Step::LockDirectory && *failed != Step::OpenUnnamed
                              && *failed != Step::GiveName && *failed != Step::SyncDirectory,
                          "a save fails only where a step it needs fails", result.error);
                FuzzCheck(result.outcome == BookFileOutcome::NotSaved && book.BookChanged == changed
                              && fileBytes(path) == before && !result.error.isEmpty(),
                          "a failed save says why and leaves the old file and the changes");
                break;
            }
            FuzzCheck(result.ok() == (failed != Step::SyncDirectory) && !book.BookChanged,
                      "SaveBook saves and clears BookChanged; an unconfirmed folder sync says so", result.error);
            FuzzCheck(fileBytes(path) == model->written(), "the file holds the model's bytes after a save");
            othersWrite = false;
            // The saved book loads again as the same book.
            leaveAlone(path);
            FuzzCheck(load(book, model, path), "a saved book loads again");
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
        case 6: // another program removes the file; a load then starts a fresh book
            QFile::remove(path);
            othersWrite = true;
            break;
        case 7: { // the file system answers one step of the next save as the input chooses
            const Step step = Step(input.byte() % int(Step::Count));
            answers.failing = step;
            answers.error = chosenError(step, input.byte());
            break;
        }
        }
        FuzzCheck(holds(book, *model), "the store holds the model's book after each step");
    }
    return 0;
}
