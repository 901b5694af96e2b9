// The main window's command that brings back the book as it was before the last save, which
// every save keeps beside the book (PreviousBookPath): for a Delete, then a Save, that should
// not have happened.

#include "ui/main/frmPhone.h"

#include "book/BookFile.h"
#include "book/PhoneBookStore.h"
#include "ui/Platform.h"
#include "ui/main/NameList.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString RestoreTitle = QStringLiteral("Restore Previous Book");

} // namespace

void frmPhone::updateRestoreItem()
{
    if (auto *item = findChild<QAction *>(QStringLiteral("mnuFileRestore")))
        item->setEnabled(QFileInfo::exists(PreviousBookPath(bookDirectory_)));
}

void frmPhone::RestorePreviousBook()
{
    const QString path = PreviousBookPath(bookDirectory_);
    PhoneBookStore previous;
    const BookFileResult loaded = LoadPreviousBook(previous, bookDirectory_);
    if (!loaded.ok()) {
        platform_.ShowMessage(this, QStringLiteral("The phone book saved before the last save cannot be restored. %1")
                                        .arg(loaded.error),
                              RestoreTitle);
        updateRestoreItem();
        return;
    }
    const int entries = previous.EntryCount();
    const QString question =
        QStringLiteral("Replace the phone book with the one saved before the last save?\n\n"
                       "That book, \"%1\", was saved on %2 and has %3 %4. It takes the place of the book shown "
                       "here, as changes that are saved only when you save them.")
            .arg(QDir::toNativeSeparators(path),
                 QLocale().toString(QFileInfo(path).lastModified(), QLocale::LongFormat))
            .arg(entries)
            .arg(entries == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
    if (platform_.ShowMessage(this, question, RestoreTitle, MessageButtons::YesNo, MessageDefault::BackOut)
        != MessageAnswer::Yes)
        return;
    // The file in place stays the one that the next save replaces, without asking.
    previous.BookFileIdentity = book_.BookFileIdentity;
    previous.BookFileBytes = book_.BookFileBytes;
    book_.TakeBook(std::move(previous));
    book_.BookChanged = true;
    RefillNameList();
    lstNames->setCurrentRow(0);
}
