// Fuzzes the book's file code itself: LoadBook, SaveBook and the store's AppendEntry,
// RemoveEntryAt and SortByName, run on a book file on a tmpfs (/dev/shm where it may write),
// with another program changing the file now and then and the file system answering as the
// input chooses (ChosenAnswers.h); after every step the store, the file, the folder and the
// answers are checked against a small model of the format (BookModel.h).
//
// An input is the first book file (a 16-bit length and that many bytes), then steps, each a
// byte that picks it and the bytes it takes:
//   Append     four texts, each a length byte and that many bytes
//   Remove     an index byte
//   Sort, Load
//   Save       a byte: whether it saves into the book's folders, as the window does (and,
//              where the folders' making fails, first into a missing one)
//   Write      another program's write of the file: a 16-bit length and that many bytes
//   Delete     another program's removal of the file
//   Fail       a call byte and an error byte: every such call of the next save or load fails
//   Read       an answer byte: how the next load's file reads (and, for a write during the
//              read, a 16-bit length and that many bytes)
//   Link       a byte: the book becomes a link to another file, the links seem another
//              user's, or the file at the link's end goes
//   Strange    a byte: a folder or a named pipe in the book's place
//   Leftover   a byte: a temporary file of a killed writer, of a writer still at work, or
//              one whose mark is not this folder's
//   Unstorable whether the book's texts can all be stored, and an added one that cannot,
//              or that is too long for the file
//   Attribute  a length byte and that many bytes: the book gets an extended attribute,
//              which every save keeps
// Each save that replaces a book keeps it beside the file it replaced (PreviousBookPath);
// the target checks that file after every save too.

#include "BookModel.h"
#include "ChosenAnswers.h"
#include "FuzzCheck.h"

#include "book/BookFile.h"
#include "book/BookFormat.h"
#include "platform/DurableFile.h"
#include "platform/TemporaryName_p.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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
    // On /dev/shm where this user may make a folder there (a bare chroot's may be a plain
    // folder of root's, or missing); in the system's folder for temporary files otherwise.
    static const std::unique_ptr<QTemporaryDir> directory = [] {
        const QString name = QStringLiteral("tavorine-fuzz-XXXXXX");
        auto made = std::make_unique<QTemporaryDir>(QDir("/dev/shm").filePath(name));
        if (!made->isValid())
            made = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(name));
        // Without its own folder the target would work in the current one, among other files.
        FuzzCheck(made->isValid(), "the target's folder is made", made->errorString());
        return made;
    }();
    static const QString path = directory->path();
    return path;
}

// The most entries of a book that the target reads or writes. Every step costs a book of
// thousands of entries milliseconds, and no path of the file code needs one; full books are
// the tests' and the benchmarks' (tests/book, bench/).
constexpr int MostEntries = 1024;

// Another program's bytes for the file, or an empty file where they claim more entries than that.
QByteArray withinReach(const QByteArray &bytes)
{
    return ModelBook::claimedEntries(bytes) > MostEntries ? QByteArray("") : bytes;
}

// A text longer than a file can store.
const QString TooLongText(65536, 'x');

// The file that the book becomes a link to, beside it.
const QString LinkTargetName = QStringLiteral("Book target.dat");

QByteArray systemPath(const QString &path)
{
    return QFile::encodeName(path);
}

// What is at path itself, no link followed: a file, a link, a folder, a named pipe or nothing.
bool isThere(const QString &path)
{
    struct stat status {};
    return ::lstat(systemPath(path).constData(), &status) == 0;
}

bool isOrdinaryOrNothing(const QString &path)
{
    struct stat status {};
    return ::stat(systemPath(path).constData(), &status) != 0 || S_ISREG(status.st_mode);
}

// Puts the file's last change well in the past, each time at another moment, as a file
// left alone: the reader then has no reason to wait for a writer to finish.
void leaveAlone(const QString &path)
{
    static qint64 moment = 1000000000;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(++moment), 0}};
    FuzzCheck(::utimensat(AT_FDCWD, systemPath(path).constData(), times, 0) == 0, "the file's time is set back");
}

// Another program removes what is at path, whatever it is.
void removeAsAnotherProgram(const QString &path)
{
    const QByteArray name = systemPath(path);
    FuzzCheck(::unlink(name.constData()) == 0 || errno == ENOENT || (errno == EISDIR && ::rmdir(name.constData()) == 0),
              "another program removes the file");
}

// Another program writes the file (through the link, where the book is one).
void writeAsAnotherProgram(const QString &path, const QByteArray &bytes)
{
    if (!isOrdinaryOrNothing(path))
        removeAsAnotherProgram(path);
    QFile file(path);
    FuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
              "another program writes the file");
    file.close();
    leaveAlone(path);
}

// The file's bytes; null when there is no ordinary file. Read with the system's calls alone:
// the target reads the book several times a step, and QFile's looks at it cost more than the read.
QByteArray fileBytes(const QString &path)
{
    // Without blocking, since a named pipe may stand in the book's place.
    const int file = ::open(systemPath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return {};
    struct stat status {};
    QByteArray bytes;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes = QByteArray("");
        bytes.reserve(qsizetype(status.st_size));
        char chunk[64 * 1024];
        ssize_t got;
        while ((got = ::read(file, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, got);
        FuzzCheck(got == 0, "the target reads the file");
    }
    ::close(file);
    return bytes;
}

// What the folder holds beside the book, the file it may be a link to, and the books that
// saves of either replaced.
QSet<QString> namesBeside()
{
    QStringList names = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : {BookFileName, LinkTargetName}) {
        names.removeAll(name);
        names.removeAll(DurableFile::previousName(name));
    }
    return {names.cbegin(), names.cend()};
}

// What an input leaves in the folder goes with it: the files it made and the locks it holds.
struct Folder
{
    QVector<int> heldLeftovers; // the descriptors of writers still at work
    QSet<QString> kept;         // leftovers that no save may remove: a writer's at work, another folder's

    Folder()
    {
        for (const QString &name :
             QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            removeAsAnotherProgram(QDir(folder()).filePath(name));
    }
    ~Folder()
    {
        for (const int file : heldLeftovers)
            ::close(file);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
};

// What the error of a failing call may be: one that the system gives for it.
int chosenError(SaveStep step, int choice)
{
    switch (step) {
    case SaveStep::LockDirectory: // a file system without locks, or another copy saving all along
        return choice % 2 ? EWOULDBLOCK : ENOLCK;
    case SaveStep::OpenUnnamed: // a file system without unnamed files
        return choice % 2 ? EOPNOTSUPP : EIO;
    case SaveStep::ListAttributes: // a file system without extended attributes
    case SaveStep::RemoveAttribute:
        return choice % 2 ? ENOTSUP : EIO;
    case SaveStep::MakeLink: // a file system without hard links
        return choice % 2 ? EPERM : EIO;
    default:
        break;
    }
    static const int errors[] = {EIO, ENOSPC, EDQUOT, EACCES, EROFS, EMFILE};
    return errors[choice % int(std::size(errors))];
}

// Whether the store holds the model's book: the same last index and count, every text of the
// first and last entries, and the names of about as many more spread between them, as far as
// a budget of bytes allows; a text larger than what is left of it is passed over. Each save
// compares the whole file with the model's bytes; decoding every text of a book that claims
// thousands of entries, or texts of 64 KB, after every step would slow the search down and
// add nothing.
bool holds(const PhoneBookStore &book, const ModelBook &model)
{
    constexpr int Compared = 8;
    qsizetype budget = 4 * 1024;
    if (book.LastIndex().has_value() != model.lastIndex.has_value()
        || (model.lastIndex && int(*book.LastIndex()) != *model.lastIndex)
        || book.EntryCount() != int(model.entries.size()))
        return false;
    const int count = book.EntryCount();
    const int stride = std::max(1, count / (4 * Compared));
    for (int index = 0; index < count; index += index < Compared || index >= count - Compared - stride ? 1 : stride) {
        const auto &texts = model.entries[size_t(index)];
        const qsizetype size = texts[0].size() + texts[1].size() + texts[2].size() + texts[3].size();
        const bool atAnEnd = index < Compared || index >= count - Compared;
        if (atAnEnd && size <= budget) {
            budget -= size;
            const PhoneEntry entry = book.EntryAt(index);
            if (entry.Name != ModelDecode(texts[0]) || entry.Address != ModelDecode(texts[1])
                || entry.Notes != ModelDecode(texts[2]) || entry.Phones != ModelDecode(texts[3]))
                return false;
        } else if (texts[0].size() <= budget) {
            budget -= texts[0].size();
            if (book.NameAt(index) != ModelDecode(texts[0]))
                return false;
        }
    }
    return true;
}

const char AttributeName[] = "user.tavorine.fuzz";

// The value of the file's AttributeName; null when it has none.
QByteArray attributeOf(const QString &path)
{
    char value[256];
    const ssize_t size = ::getxattr(systemPath(path).constData(), AttributeName, value, sizeof value);
    return size < 0 ? QByteArray() : QByteArray(value, int(size));
}

// The book's place and what the input made of it.
struct Place
{
    QString path;
    bool linked = false;  // the book is a link to LinkTargetName
    bool strange = false; // a folder or a named pipe is in the book's place
    std::optional<QByteArray> attribute; // the value of the book's AttributeName
    bool previousLoaded = false;         // the book a save replaced has been loaded once

    QString target() const { return QDir(folder()).filePath(LinkTargetName); }
    // The name that the save's temporary files are drawn from: that of the file at the link's end.
    QString savedName() const { return linked ? LinkTargetName : BookFileName; }
    // Where a save keeps the book it replaces: beside the file it replaces.
    QString previous() const { return QDir(folder()).filePath(DurableFile::previousName(savedName())); }
};

// Loads the book into the store and the model from the file. Returns false where the input
// ends: the file is no book, or the load was refused as the input's answers made it.
bool load(PhoneBookStore &book, std::optional<ModelBook> &model, const Place &place, ChosenAnswers &answers)
{
    const bool linkToNothing = place.linked && !isThere(place.target());
    const bool untrusted = place.linked && !linkToNothing && answers.linksOfAnotherUser;
    // The chosen read is that of the file opened; where there is none, the load makes an empty
    // one and reads nothing. Count stands for a plain read.
    const bool opened = !place.strange && !untrusted && QFileInfo::exists(place.path);
    const ReadAnswer read = opened ? answers.nextRead.value_or(ReadAnswer::Count) : ReadAnswer::Count;
    const bool callsFail = answers.failing().has_value();
    const bool refusalChosen = place.strange || linkToNothing || untrusted || read == ReadAnswer::KeepsChanging
                               || read == ReadAnswer::Fails || callsFail;
    const QByteArray before = fileBytes(place.path);

    PhoneBookStore loaded;
    const BookFileResult result = LoadBook(loaded, folder());
    answers.failNothing();
    answers.nextRead.reset();
    if (callsFail)
        ; // a failing call may refuse the load, or not concern it
    else if (place.strange)
        FuzzCheck(result.cause == UnreadableCause::NotAFile, "what is no ordinary file is refused", result.error);
    else if (linkToNothing)
        FuzzCheck(result.cause == UnreadableCause::LinkToNothing, "a link to nothing is refused", result.error);
    else if (untrusted)
        FuzzCheck(result.outcome == BookFileOutcome::UntrustedLink, "another user's link is refused", result.error);
    else if (read == ReadAnswer::KeepsChanging)
        FuzzCheck(result.cause == UnreadableCause::KeepsChanging, "a file that keeps changing is refused", result.error);
    else if (read == ReadAnswer::Fails)
        FuzzCheck(result.cause == UnreadableCause::ReadFailed, "a file that cannot be read is refused", result.error);
    // A file that is no book is the model's to judge, below.
    if (!result.ok() && refusalChosen && result.cause != UnreadableCause::Damaged) {
        FuzzCheck(!result.error.isEmpty() && (read == ReadAnswer::ChangesOnce || fileBytes(place.path) == before),
                  "a refused load says why and leaves the file as it was", result.error);
        return false;
    }
    // A missing book is left as an empty file, which is a fresh book; a file written during
    // the read is read as it is now.
    std::optional<ModelBook> modelRead = ModelBook::read(fileBytes(place.path));
    FuzzCheck(result.ok() == modelRead.has_value(), "LoadBook loads what the model reads as a book, and only that",
              result.error);
    if (!modelRead)
        return false;
    model = std::move(modelRead);
    book.TakeBook(std::move(loaded));
    FuzzCheck(holds(book, *model), "the loaded store holds the model's book");
    return true;
}

// Saves, and checks the answer, the file and the folder. Returns false where the input ends.
bool save(PhoneBookStore &book, std::optional<ModelBook> &model, Place &place, ChosenAnswers &answers,
          Folder &leftovers, bool &othersWrite, bool intoFolders)
{
    const QByteArray before = fileBytes(place.path);
    const QByteArray previousBefore = fileBytes(place.previous());
    const bool changed = book.BookChanged;
    const bool untrusted = place.linked && answers.linksOfAnotherUser;
    // The answer chosen for the next load's file is not the save's: its check reads the file too.
    const std::optional<ReadAnswer> chosenRead = std::exchange(answers.nextRead, std::nullopt);
    if (intoFolders && answers.failing() == SaveStep::MakeDirectory) {
        // Where the folder the book moves to cannot be made, the save says so and nothing moves.
        const QString missing = QDir(folder()).filePath(QStringLiteral("Moved to"));
        const BookFileResult refused = SaveBookInto(book, {folder(), missing});
        FuzzCheck(refused.outcome == BookFileOutcome::NotSaved && refused.error.contains("could not be created")
                      && !isThere(missing) && book.BookChanged == changed && fileBytes(place.path) == before,
                  "a save into a folder that cannot be made says so and writes nothing", refused.error);
    }
    BookFileResult result = intoFolders ? SaveBookInto(book, {folder(), folder()}) : SaveBook(book, folder());
    if (othersWrite) {
        // Never over another program's write unasked; replaced once agreed. A failing step
        // before the look (the book's folders being made) may refuse the save instead.
        const bool refused = result.outcome == BookFileOutcome::NotSaved && !answers.failingLeavesSavesPossible();
        FuzzCheck((result.outcome == BookFileOutcome::ChangedOnDisk || refused) && fileBytes(place.path) == before,
                  "a save over another program's write asks first and writes nothing", result.error);
        if (!refused)
            result = SaveBook(book, folder(), result.onDisk);
    }
    const std::optional<SaveStep> failed = answers.failing();
    const bool savesPossible = answers.failingLeavesSavesPossible() && !untrusted && !place.strange;
    const bool clearingFailed = failed && answers.failingLeavesSavesPossible() && failed != SaveStep::SyncDirectory
                                && failed != SaveStep::GiveName;
    answers.failNothing();

    // Beside the book: only the leftovers that this save may not remove (another writer's at
    // work, one marked for another folder, one of the other file name that the book had), and
    // this program's temporary files that a failed step left, which the next save clears.
    const FileIdentity folderIdentity = FileIdentity::ofPath(folder());
    for (const QString &name : namesBeside()) {
        const auto markedFor = [&](const QString &fileName) {
            return TemporaryName::isMarked(name, fileName, folderIdentity, Qt::CaseSensitive);
        };
        const bool ofTheOtherName = markedFor(place.linked ? BookFileName : LinkTargetName);
        const bool thisSaves = markedFor(place.savedName());
        FuzzCheck(leftovers.kept.contains(name) || ofTheOtherName
                      || (thisSaves && (!result.saved() || clearingFailed)),
                  "a save leaves nothing beside the book but what is not its to remove", name + ": " + result.error);
    }
    for (const QString &name : leftovers.kept)
        FuzzCheck(isThere(QDir(folder()).filePath(name)), "a save removes no file that is not its own leftover", name);
    // The book replaced is kept, whole; where there was none, or nothing was saved, the one kept before stays.
    FuzzCheck(fileBytes(place.previous()) == (result.saved() && !before.isNull() ? before : previousBefore),
              "a save keeps the book it replaces, and only then", result.error);
    FuzzCheck(PreviousBookPath(folder()) == place.previous(), "the book replaced is kept beside the file replaced");
    if (result.saved() && !before.isNull() && !std::exchange(place.previousLoaded, true)) {
        // Once an input, since each load costs a parse: the book kept loads as the book it was.
        PhoneBookStore previous;
        const BookFileResult loaded = LoadPreviousBook(previous, folder());
        const std::optional<ModelBook> modelPrevious = ModelBook::read(before);
        FuzzCheck(loaded.ok() == modelPrevious.has_value() && (!loaded.ok() || holds(previous, *modelPrevious)),
                  "the book a save replaced loads as it was", loaded.error);
    }
    if (!result.saved()) {
        answers.nextRead = chosenRead;
        FuzzCheck(!savesPossible, "a save fails only where a step it needs fails", result.error);
        FuzzCheck(result.outcome == BookFileOutcome::NotSaved && book.BookChanged == changed
                      && fileBytes(place.path) == before && !result.error.isEmpty(),
                  "a failed save says why and leaves the old file and the changes", result.error);
        if (failed == SaveStep::LockDirectory && answers.failingError() == EWOULDBLOCK)
            FuzzCheck(result.error.contains("another copy of Tavorine"), "a save that never has its turn says so",
                      result.error);
        return true;
    }
    FuzzCheck(result.ok() == (failed != SaveStep::SyncDirectory) && !book.BookChanged,
              "SaveBook saves and clears BookChanged; an unconfirmed folder sync says so", result.error);
    FuzzCheck(fileBytes(place.path) == model->written(), "the file holds the model's bytes after a save");
    FuzzCheck(!place.linked || QFileInfo(place.path).isSymLink(), "a save through a link keeps the link");
    // A file system that says it has no extended attributes leaves the new file without them.
    if (failed == SaveStep::ListAttributes)
        place.attribute.reset();
    FuzzCheck(!place.attribute || attributeOf(place.path) == *place.attribute,
              "a save keeps the book's extended attributes");
    othersWrite = false;
    // The saved book loads again as the same book, read as it is.
    leaveAlone(place.path);
    FuzzCheck(load(book, model, place, answers), "a saved book loads again");
    answers.nextRead = chosenRead;
    return true;
}

// A temporary file as another writer of this program leaves it, or one only named like it.
void putLeftover(Folder &leftovers, const Place &place, int kind)
{
    FileIdentity identity = FileIdentity::ofPath(folder());
    if (kind == 2)
        identity.fileIndex ^= 1; // drawn from another folder's identity
    const QString name = TemporaryName::marked(place.savedName(), TemporaryName::newRandom(), identity);
    const int file = ::open(systemPath(QDir(folder()).filePath(name)).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FuzzCheck(file >= 0, "a leftover is made", name);
    if (kind == 1) {
        // A writer still at work holds its file's lock.
        FuzzCheck(::flock(file, LOCK_EX | LOCK_NB) == 0, "a writer at work takes its lock");
        leftovers.heldLeftovers.append(file);
    } else {
        ::close(file);
    }
    if (kind != 0)
        leftovers.kept.insert(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr int MostSteps = 48;
    constexpr size_t SortedAtMost = 300; // the model's sort takes the square of the entries
    FuzzInputStarts(data, size);
    Folder leftovers;
    Place place;
    place.path = QDir(folder()).filePath(BookFileName);
    Input input(data, size);
    const QByteArray first = input.bytes(size_t(input.word()));
    if (ModelBook::claimedEntries(first) > MostEntries)
        return 0;
    writeAsAnotherProgram(place.path, first);

    ChosenAnswers answers;
    answers.writeDuringRead = [] {};
    PhoneBookStore book;
    std::optional<ModelBook> model;
    if (!load(book, model, place, answers))
        return 0;
    bool othersWrite = false; // another program changed the file since the store last read or wrote it
    int appendedAt = -1;
    bool tooLongTried = false;
    book.SetAppendListener([&appendedAt](int index) { appendedAt = index; });
    for (int step = 0; step < MostSteps && !input.atEnd(); ++step) {
        const int chosen = input.byte() % 14;
        switch (chosen) {
        case 0: { // Append
            std::array<QByteArray, 4> texts;
            for (QByteArray &text : texts)
                text = input.bytes(size_t(input.byte()));
            const bool appended =
                book.AppendEntry({ModelDecode(texts[0]), ModelDecode(texts[1]), ModelDecode(texts[2]), ModelDecode(texts[3])});
            FuzzCheck(appended == (model->entries.size() < 32767), "AppendEntry adds an entry while the book has room");
            FuzzCheck(!appended || appendedAt == book.EntryCount() - 1, "AppendEntry tells its listener where");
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
        case 3: // Save
            if (!save(book, model, place, answers, leftovers, othersWrite, input.byte() % 2))
                return 0;
            break;
        case 4: { // Load
            // A file that seemed larger than it is leaves the store with the size it seemed to
            // have; a missing one is made empty and never read.
            const bool seemsLarger = answers.nextRead == ReadAnswer::SeemsLarger && QFileInfo::exists(place.path);
            if (!load(book, model, place, answers))
                return 0;
            othersWrite = seemsLarger;
            break;
        }
        case 5: // another program writes the file
            writeAsAnotherProgram(place.path, withinReach(input.bytes(size_t(input.word() % 4096))));
            place.strange = false;
            othersWrite = true;
            break;
        case 6: // another program removes the file (the link itself, where it is one)
            // Where a load that failed to make a missing book left nothing, nothing changes.
            othersWrite = othersWrite || isThere(place.path);
            removeAsAnotherProgram(place.path);
            place.linked = place.strange = false;
            place.attribute.reset();
            break;
        case 7: { // every call of a kind fails in the next save or load
            const SaveStep failing = FailableSteps[size_t(input.byte()) % std::size(FailableSteps)];
            answers.failEveryCall(failing, chosenError(failing, input.byte()));
            break;
        }
        case 8: { // how the next load's file reads
            answers.nextRead = ReadAnswer(input.byte() % int(ReadAnswer::Count));
            const QByteArray written = withinReach(input.bytes(size_t(input.word() % 4096)));
            const QString path = place.path;
            answers.writeDuringRead = [path, written] { writeAsAnotherProgram(path, written); };
            break;
        }
        case 9: // links
            switch (input.byte() % 3) {
            case 0: // the book becomes a link to a file beside it, which holds it
                if (place.linked)
                    break;
                removeAsAnotherProgram(place.target());
                if (place.strange)
                    removeAsAnotherProgram(place.path);
                else if (isThere(place.path))
                    FuzzCheck(QFile::rename(place.path, place.target()), "the book is moved");
                FuzzCheck(QFile::link(LinkTargetName, place.path), "the link is made");
                place.linked = true;
                othersWrite = othersWrite || place.strange;
                place.strange = false;
                break;
            case 1: // every link seems another user's, or no more
                answers.linksOfAnotherUser = !answers.linksOfAnotherUser;
                break;
            case 2: // the file at the link's end goes
                if (!place.linked)
                    break;
                removeAsAnotherProgram(place.target());
                place.attribute.reset();
                othersWrite = true;
                break;
            }
            break;
        case 10: { // a folder or a named pipe in the book's place
            removeAsAnotherProgram(place.path);
            const QByteArray path = systemPath(place.path);
            FuzzCheck(input.byte() % 2 ? ::mkdir(path.constData(), 0700) == 0 : ::mkfifo(path.constData(), 0600) == 0,
                      "something strange takes the book's place");
            place.linked = false;
            place.strange = true;
            place.attribute.reset();
            othersWrite = true;
            break;
        }
        case 11: // a leftover temporary file
            putLeftover(leftovers, place, input.byte() % 3);
            break;
        case 12: // every text read or added can be stored; one that cannot is found, and taken out again
            FuzzCheck(EntriesWithUnstorableCharacters(book).isEmpty(), "every text read or added can be stored");
            if (model->entries.empty() || model->entries.size() >= 32767)
                break;
            FuzzCheck(book.AppendEntry({QStringLiteral("\u0100"), {}, {}, {}})
                          && EntriesWithUnstorableCharacters(book) == QVector<int>{book.EntryCount() - 1},
                      "an entry with a text the file cannot store is found");
            book.RemoveEntryAt(book.EntryCount() - 1);
            model->append({});
            model->removeAt(int(model->entries.size()) - 1);
            // A text longer than the file's 65,535 bytes: the save says so and writes nothing.
            // Once in an input is enough: encoding 64 KB each time took a third of the search's time.
            if (!tooLongTried && book.AppendEntry({{}, TooLongText, {}, {}})) {
                tooLongTried = true;
                const QByteArray before = fileBytes(place.path);
                const BookFileResult tooLong = SaveBook(book, folder());
                FuzzCheck(tooLong.outcome == BookFileOutcome::NotSaved && tooLong.error.contains("Shorten it")
                              && fileBytes(place.path) == before,
                          "a text too long for the file is refused before anything is written", tooLong.error);
                book.RemoveEntryAt(book.EntryCount() - 1);
                model->append({});
                model->removeAt(int(model->entries.size()) - 1);
            }
            break;
        case 13: { // the book gets an extended attribute
            const QByteArray value = input.bytes(size_t(input.byte()));
            if (place.strange || !QFileInfo(place.path).isFile())
                break;
            if (::setxattr(systemPath(place.path).constData(), AttributeName, value.constData(), size_t(value.size()), 0) == 0)
                place.attribute = value;
            break;
        }
        }
        // Only these steps touch the store.
        if (chosen <= 4 || chosen == 12)
            FuzzCheck(holds(book, *model), "the store holds the model's book after each step");
    }
    return 0;
}
