#include "app/Startup.h"

#include "book/BookFile.h"
#include "book/PhoneBookStore.h"
#include "ui/Platform.h"
#include "ui/main/frmPhone.h"

#include <QDir>

#include <system_error>
#include <thread>

namespace {

// Reading a full book takes about as long as building the main window, so the book is read
// on a thread of its own meanwhile, into a store of its own that nothing else touches.
class BookReading
{
public:
    explicit BookReading(const QString &directory)
    {
        try {
            thread_ = std::thread([this, directory] { result_ = LoadBook(read_, directory); });
        } catch (const std::system_error &) { // no thread to be had: read it here and now
            result_ = LoadBook(read_, directory);
        }
    }

    // Waits for the reading to end; when the result is ok, book() holds what was read.
    BookFileResult finish()
    {
        if (thread_.joinable())
            thread_.join();
        return result_;
    }

    PhoneBookStore &book() { return read_; }

private:
    PhoneBookStore read_;
    BookFileResult result_;
    std::thread thread_;
};

// What the user can do about a book the program refuses to read, by why it was refused; it
// has changed nothing. Only a damaged book, or one whose records are too large for any book,
// calls for a copy from a backup: a book that is merely in use or locked away is good.
QString nextStep(UnreadableCause cause, const QString &bookDirectory)
{
    switch (cause) {
    case UnreadableCause::InUse:
        return QStringLiteral("Close the program that has it open, then start Tavorine again.");
    case UnreadableCause::AccessDenied:
        return QStringLiteral("Give yourself permission to read it; then start Tavorine again.");
    case UnreadableCause::NotAFile:
        return QStringLiteral("Move it away, or put the phone book file in its place; then start Tavorine again.");
    case UnreadableCause::OutOfMemory:
        return QStringLiteral("Close other programs; then start Tavorine again.");
    case UnreadableCause::ReadFailed:
        return QStringLiteral("Nothing has been changed; start Tavorine again once that is put right.");
    case UnreadableCause::TooLarge:
    case UnreadableCause::Damaged:
        return QStringLiteral("Put a good copy in its place from a backup, or move it out of \"%1\" to start a new "
                              "book there; then start Tavorine again.")
            .arg(QDir::toNativeSeparators(bookDirectory));
    case UnreadableCause::LinkToNothing: // the refusal itself tells where the book belongs
    case UnreadableCause::UntrustedLink: // the refusal itself names the link and its target, and what to do
    case UnreadableCause::KeepsChanging: // the refusal itself tells to let the other program finish
    case UnreadableCause::None:
        break;
    }
    return {};
}

} // namespace

frmPhone *OpenMainWindow(PhoneBookStore &book, Platform &platform)
{
    // Where the book lives is decided once, for the whole run.
    const BookFolders folders = platform.BookLocation();
    BookReading reading(folders.readFrom);
    auto *window = new frmPhone(book, platform);
    const BookFileResult loaded = reading.finish();
    if (!loaded.ok()) {
        delete window;
        const QString advice = nextStep(loaded.cause, folders.readFrom);
        platform.ShowMessage(nullptr, advice.isEmpty() ? loaded.error : loaded.error + QStringLiteral("\n\n") + advice);
        return nullptr;
    }
    book.TakeBook(std::move(reading.book()));
    window->LoadStep(folders);
    window->show();
    return window;
}
