#include "app/Startup.h"

#include "book/BookFile.h"
#include "book/PhoneBookStore.h"
#include "platform/Platform.h"
#include "ui/main/frmPhone.h"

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

} // namespace

frmPhone *OpenMainWindow(PhoneBookStore &book, Platform &platform)
{
    // Where the book lives is decided once: the folder it is read from is the one it is saved to.
    const QString bookDirectory = platform.BookDirectory();
    BookReading reading(bookDirectory);
    auto *window = new frmPhone(book, platform);
    const BookFileResult loaded = reading.finish();
    if (!loaded.ok()) {
        delete window;
        platform.ShowMessage(nullptr, loaded.error);
        return nullptr;
    }
    book.TakeBook(std::move(reading.book()));
    window->LoadStep(bookDirectory);
    window->show();
    return window;
}
