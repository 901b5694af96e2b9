// The main window's Find: the Find box, F3, and the search that walks the book in steps
// so that the window keeps answering the user while it runs.

#include "ui/main/frmPhone.h"

#include "book/BookSearch.h"
#include "book/PhoneBookStore.h"
#include "ui/Platform.h"
#include "ui/Controls.h"
#include "ui/main/FindDialog.h"
#include "ui/main/NameList.h"
#include "ui/main/TabControl.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>

namespace {

// Entries looked at before the window takes its events again: a few hundred kilobytes of
// a typical book, well under a millisecond.
constexpr int EntriesPerStep = 1024;

// A position in a text as the book stores it, as a position in the box that shows it, where
// each line break is one character.
int positionInBox(const QString &stored, qsizetype position)
{
    int inBox = 0;
    for (qsizetype i = 0; i < position; ++i)
        if (!(stored.at(i) == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n'))
            ++inBox;
    return inBox;
}

void selectInBox(MultiLineTextBox *box, const QString &stored, const TextMatch &match)
{
    QTextCursor cursor(box->document());
    cursor.setPosition(positionInBox(stored, match.from));
    cursor.setPosition(positionInBox(stored, match.from + match.length), QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
}

} // namespace

struct frmPhone::Search
{
    BookSearch search;
    QString text; // as typed, for the message when nothing is found
    bool backward;
    int next;
    int left;
    int run;
};

void frmPhone::ShowFind()
{
    if (!find_) {
        find_ = new FindDialog(this);
        connect(find_, &FindDialog::findNextAsked, this, &frmPhone::FindNext);
    }
    find_->showForTyping();
}

void frmPhone::FindNext()
{
    if (!find_ || find_->findWhat().isEmpty()) {
        ShowFind();
        return;
    }
    search_ = std::make_shared<Search>(Search{BookSearch(find_->findWhat(), find_->matchCase()), find_->findWhat(),
                                              find_->upward(), lstNames->currentRow(), book_.EntryCount(),
                                              ++searchRuns_});
    searchOn(search_->run);
}

void frmPhone::searchOn(int run)
{
    // A newer search, or none, has taken the place of this one.
    if (!search_ || search_->run != run)
        return;
    Search &now = *search_;
    if (const std::optional<EntryMatch> found = now.search.findFrom(book_, now.next, now.left, now.backward, EntriesPerStep)) {
        search_.reset();
        showMatch(*found);
        return;
    }
    if (now.left > 0) {
        QTimer::singleShot(0, this, [this, run] { searchOn(run); });
        return;
    }
    const QString text = now.text;
    search_.reset();
    QWidget *over = find_ && find_->isVisible() ? static_cast<QWidget *>(find_) : this;
    platform_.ShowMessage(over, QStringLiteral("Cannot find \"%1\"").arg(text), QStringLiteral("Find"));
}

void frmPhone::showMatch(const EntryMatch &found)
{
    lstNames->setCurrentRow(found.entry);
    QTabBar *tabs = SSTab1->tabBar();
    const PhoneEntry entry = book_.EntryAt(found.entry);
    switch (found.match.text) {
    case EntryText::Name:
        // The list on the first page shows the name selected; the other pages show it in a box.
        if (tabs->currentIndex() != 0) {
            QLineEdit *nameBox = tabs->currentIndex() == 1 ? txtAddName : txtNotesName;
            nameBox->setSelection(int(found.match.from), int(found.match.length));
        }
        break;
    case EntryText::Phones:
        tabs->setCurrentIndex(0);
        selectInBox(txtDisplay, entry.Phones, found.match);
        break;
    case EntryText::Address:
        tabs->setCurrentIndex(1);
        selectInBox(txtAdd, entry.Address, found.match);
        break;
    case EntryText::Notes:
        tabs->setCurrentIndex(2);
        selectInBox(txtNotes, entry.Notes, found.match);
        break;
    }
}
