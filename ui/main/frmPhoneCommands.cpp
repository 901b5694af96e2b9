// The main window's commands that change, reorder and store the book, and the prompt that
// guards unsaved changes when the window closes.

#include "ui/main/frmPhone.h"

#include "book/BookFile.h"
#include "contacts/ContactExchange.h"
#include "book/PhoneBookStore.h"
#include "platform/BookLocation.h"
#include "ui/Platform.h"
#include "ui/Controls.h"
#include "ui/editor/frmNewName.h"
#include "ui/main/NameList.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>

namespace {

// An entry as the question about unstorable characters names it.
QString EntryLine(int index, const QString &name)
{
    return QStringLiteral("Entry %1: %2").arg(index + 1).arg(name.isEmpty() ? QStringLiteral("(no name)") : name);
}

// The first entries of a list for a question, and how many more there are.
QString ListedEntries(const QStringList &entries)
{
    constexpr int Listed = 10;
    QStringList lines = entries.mid(0, Listed);
    if (entries.size() > Listed)
        lines.append(QStringLiteral("and %1 more").arg(entries.size() - Listed));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void frmPhone::Delete()
{
    if (book_.LastIndexValue() == 0)
        return; // the book never becomes empty
    const int removed = lstNames->currentRow();
    if (removed < 0)
        return;
    if (platform_.ShowMessage(this, QStringLiteral("Are You Sure?"), QStringLiteral("Delete All Information"),
                              MessageButtons::OkCancel)
        != MessageAnswer::Ok)
        return;
    book_.BookChanged = true;
    book_.RemoveEntryAt(removed);
    RefillNameList();
    // The entry before the deleted one is shown, not the one that moved into its place.
    lstNames->setCurrentRow(removed > 0 ? removed - 1 : 0);
}

void frmPhone::Sort()
{
    // Sorting alone leaves BookChanged as it is: the new order is saved only with other changes.
    book_.SortByName();
    RefillNameList();
    lstNames->setCurrentRow(0);
}

bool frmPhone::Save()
{
    const QVector<int> unstorable = EntriesWithUnstorableCharacters(book_);
    if (!unstorable.isEmpty()) {
        QStringList entries;
        for (int index : unstorable)
            entries.append(EntryLine(index, book_.NameAt(index)));
        if (!confirmUnstorableCharacters(entries))
            return false;
    }
    // A book kept in the user's data folder makes that folder on its first save; a book read
    // from a folder the user may not write is saved into its own for the first time.
    const bool moving = readFrom_ != bookDirectory_;
    BookFileResult result = SaveBookInto(book_, {readFrom_, bookDirectory_});
    // Another copy of the program, or a restored backup, wrote the file since this copy read
    // or wrote it; replacing it would lose that work without a word, so the user decides.
    while (result.outcome == BookFileOutcome::ChangedOnDisk) {
        if (platform_.ShowMessage(this, changedOnDiskQuestion(!result.onDisk.exists), QStringLiteral("Save"),
                                  MessageButtons::YesNo, MessageDefault::BackOut)
            != MessageAnswer::Yes)
            return false;
        result = SaveBook(book_, bookDirectory_, result.onDisk);
    }
    if (!result.ok())
        platform_.ShowMessage(this, result.error);
    if (!result.saved())
        return false;
    savedHere_ = true;
    updateRestoreItem();
    if (!unstorable.isEmpty())
        takeBookAsWritten();
    if (moving) {
        platform_.ShowMessage(this, QStringLiteral("The phone book was read from \"%1\", where it cannot be changed. "
                                                   "It has been saved to \"%2\", where Tavorine keeps it from now on.")
                                        .arg(QDir::toNativeSeparators(QDir(readFrom_).filePath(BookFileName)),
                                             QDir::toNativeSeparators(QDir(bookDirectory_).filePath(BookFileName))));
        readFrom_ = bookDirectory_;
    }
    return true;
}

void frmPhone::Import()
{
    const QString path = platform_.ChooseFile(this, Platform::FileDialog::Open, QStringLiteral("Import"),
                                              {QStringLiteral("Contacts (*.vcf *.csv)")});
    if (path.isEmpty())
        return;
    ImportPlan plan = PlanImport(path, book_);
    if (!plan.error.isEmpty()) {
        platform_.ShowMessage(this, plan.error, QStringLiteral("Import"));
        return;
    }
    if (!plan.unstorable.isEmpty()) {
        const int first = plan.replacesBlankEntry ? 0 : book_.EntryCount();
        QStringList entries;
        for (int index : std::as_const(plan.unstorable))
            entries.append(EntryLine(first + index, plan.entries[index].Name));
        const UnstorableCharacters how = askHowToStoreUnstorable(entries);
        StoreUnstorable(plan, how);
        if (how == UnstorableCharacters::Refuse) {
            platform_.ShowMessage(this, QStringLiteral("Nothing was imported."), QStringLiteral("Import"));
            return;
        }
    }
    if (!plan.entries.empty()) {
        book_.BookChanged = true;
        // The list of names hears of each new entry from the book; in place of a new book's
        // blank entry the whole list is made again.
        const int first = ApplyImport(book_, plan);
        if (plan.replacesBlankEntry)
            RefillNameList();
        lstNames->setCurrentRow(first);
    }
    platform_.ShowMessage(this, ImportReport(plan, path), QStringLiteral("Import"));
}

void frmPhone::Export()
{
    const QString vCard = QStringLiteral("vCard (*.vcf)");
    const QString googleCsv = QStringLiteral("Google CSV (*.csv)");
    const QString outlookCsv = QStringLiteral("Outlook CSV (*.csv)");
    QString chosen;
    QString path = platform_.ChooseFile(this, Platform::FileDialog::Save, QStringLiteral("Export"),
                                        {vCard, googleCsv, outlookCsv}, &chosen);
    if (path.isEmpty())
        return;
    const ExchangeFormat format = chosen == outlookCsv  ? ExchangeFormat::OutlookCsv
                                  : chosen == googleCsv ? ExchangeFormat::GoogleCsv
                                                        : ExchangeFormat::VCard;
    // A name typed without an extension gets the one of the type chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += format == ExchangeFormat::VCard ? QStringLiteral(".vcf") : QStringLiteral(".csv");
    const ExportedContacts exported = ExportContacts(book_, format);
    const QString problem = WriteExportFile(path, exported.bytes);
    platform_.ShowMessage(this, problem.isEmpty() ? ExportReport(exported, path) : problem, QStringLiteral("Export"));
}

QString frmPhone::changedOnDiskQuestion(bool removed) const
{
    const QString since = savedHere_ ? QStringLiteral("since Tavorine last saved it") : QStringLiteral("since Tavorine opened it");
    if (removed)
        return QStringLiteral("PhoneBook.dat has been removed %1.\n\n"
                              "Save the phone book shown here in its place?")
            .arg(since);
    return QStringLiteral("PhoneBook.dat has been changed by another program %1.\n\n"
                          "Replace it with the phone book shown here? The other changes will be lost.")
        .arg(since);
}

// The file stores Windows-1252 text; anything else would be lost, so the user decides.
bool frmPhone::confirmUnstorableCharacters(const QStringList &entries)
{
    const QString text = QStringLiteral("Some characters cannot be stored in the phone book file, in these entries:\n\n"
                                        "%1\n\nSave them with \"?\" in their place?")
                             .arg(ListedEntries(entries));
    return platform_.ShowMessage(this, text, QStringLiteral("Save"), MessageButtons::YesNo, MessageDefault::BackOut)
           == MessageAnswer::Yes;
}

// An import's characters that the file cannot store: the user chooses how they are stored, or
// imports nothing, which is what Enter and Esc choose.
UnstorableCharacters frmPhone::askHowToStoreUnstorable(const QStringList &entries)
{
    const QString text = QStringLiteral("Some characters cannot be stored in the phone book file, in these contacts:\n\n"
                                        "%1\n\nStore the nearest letters in their place (\"Ł\" as \"L\", \"ś\" as "
                                        "\"s\", \"?\" where there is none), store \"?\" in their place, or import nothing?")
                             .arg(ListedEntries(entries));
    switch (platform_.ShowMessage(this, text, QStringLiteral("Import"), MessageButtons::NearestQuestionMarksNo,
                                  MessageDefault::BackOut)) {
    case MessageAnswer::Nearest:
        return UnstorableCharacters::Nearest;
    case MessageAnswer::QuestionMarks:
        return UnstorableCharacters::QuestionMark;
    default:
        return UnstorableCharacters::Refuse;
    }
}

// After a save that put "?" in place of characters the file cannot store, the window takes
// the book as the file now holds it, so that the two agree and the next save asks nothing.
// The bytes are the ones just written, made again from the same book, not read back from
// the disk, where another program may already have put something else.
void frmPhone::takeBookAsWritten()
{
    QString problem;
    const std::optional<QByteArray> written = SerialiseBook(book_, &problem);
    PhoneBookStore asWritten;
    if (!written || !ParseBook(*written, asWritten, &problem))
        return; // the book was just written from these very entries, so neither fails
    asWritten.BookFileIdentity = book_.BookFileIdentity;
    const int selected = lstNames->currentRow();
    book_.TakeBook(std::move(asWritten));
    RefillNameList();
    lstNames->setCurrentRow(selected);
}

void frmPhone::closeEvent(QCloseEvent *event)
{
    // Closing takes the editor along; what the user typed there is never dropped unasked.
    if (editor_ && editor_->isVisible() && editor_->HoldsUnsavedText()
        && platform_.ShowMessage(this, QStringLiteral("The entry in the editor has not been saved. Close without it?"),
                                 QStringLiteral("Exit"), MessageButtons::YesNo, MessageDefault::BackOut)
               != MessageAnswer::Yes) {
        event->ignore();
        bringToFront(editor_);
        return;
    }
    if (book_.BookChanged) {
        switch (platform_.ShowMessage(this, QStringLiteral("Save Changes?"), QStringLiteral("Exit"),
                                      MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes:
            if (!Save()) {
                event->ignore(); // the changes are still only in memory
                return;
            }
            break;
        case MessageAnswer::No:
            break;
        default:
            event->ignore();
            return;
        }
    }
    // The editor works on this window's list and boxes, so it cannot outlive it.
    if (editor_)
        editor_->close();
    event->accept();
}
