#include "app/Startup.h"

#include "book/BookFile.h"
#include "book/PhoneBookStore.h"
#include "platform/Platform.h"
#include "ui/main/frmPhone.h"

#include <QDir>
#include <QFileInfo>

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

// What the user can do about a book the program refuses to read; it has changed nothing.
QString nextStep(const QString &bookDirectory)
{
    const QFileInfo book(QDir(bookDirectory).filePath(BookFileName));
    if (book.isSymLink() && !book.exists())
        return {}; // the refusal itself tells where the book belongs
    if (book.exists() && !book.isFile())
        return QStringLiteral("Move it away, or put the phone book file in its place; then start Tavorine again.");
    if (!book.isReadable())
        return QStringLiteral("Give yourself permission to read it; then start Tavorine again.");
    return QStringLiteral("Put a good copy in its place from a backup, or move it out of \"%1\" to start a new "
                          "book there; then start Tavorine again.")
        .arg(QDir::toNativeSeparators(bookDirectory));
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
        const QString advice =
            loaded.outcome == BookFileOutcome::UntrustedLink ? QString() : nextStep(folders.readFrom);
        platform.ShowMessage(nullptr, advice.isEmpty() ? loaded.error : loaded.error + QStringLiteral("\n\n") + advice);
        return nullptr;
    }
    book.TakeBook(std::move(reading.book()));
    window->LoadStep(folders);
    window->show();
    return window;
}
