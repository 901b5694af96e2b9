/*
 * Builds the main window: a three-page tab control laid out in twips, carrying the name list, the
 * entry boxes and the New, Edit and Delete buttons, plus the File, Internet Access and Help menus.
 * Selecting a list row runs ShowSelectedEntry, which copies that book entry into the boxes of all
 * three pages. Refilling the list runs nothing, so the boxes keep their texts until a row is
 * selected again. After construction, LoadStep must run with the book's folders: it sets the
 * current directory, fills the list and selects the first row. The window deletes the editor it
 * opened when it is itself destroyed.
 */
#include "ui/main/frmPhone.h"

#include "platform/BookLocation.h"

#include "book/PhoneBookStore.h"
#include "ui/Platform.h"
#include "ui/Controls.h"
#include "ui/Twips.h"
#include "ui/editor/frmNewName.h"
#include "ui/main/NameList.h"
#include "ui/main/TabControl.h"

#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>

namespace {

QFont headingFont() { return designFont(QStringLiteral("MS Sans Serif"), 12, true); }
QFont textFont() { return designFont(QStringLiteral("MS Sans Serif"), 9.75, true); }


} // namespace

frmPhone::frmPhone(PhoneBookStore &book, Platform &platform) : book_(book), platform_(platform)
{
    setObjectName(QStringLiteral("frmPhone"));
    // The window is deleted when it closes, which runs the destructor and with it the editor's
    // deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tavorine v2.0"));
    setWindowIcon(ProgramIcon());
    // No maximise hint is given; changeEvent undoes a maximise that a window manager forces
    // anyway.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(client);

    SSTab1 = new TabControl(client,
                            {QStringLiteral("Phone Numbers"), QStringLiteral("Home Address and Email"),
                             QStringLiteral("Notes And Personal Info ")},
                            Twips::toPixels(295));
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // Positions and sizes are given in twips. The tab row height above, 295 twips converted to
    // pixels, is included in each page, so page controls are placed from the control's top left
    // corner.
    Twips::place(SSTab1, 0, 0, 8775, 4815);

    buildPhoneNumbersPage();
    buildAddressPage();
    buildNotesPage();
    buildMenus();

    // Labels take no focus, so the keyboard runs through the boxes and buttons in this order.
    const QList<QWidget *> focusOrder = {SSTab1->tabBar(), lstNames, txtDisplay, txtAdd,  txtAddName,
                                         txtNotes,         txtNotesName, cmdNew, cmdEdit, cmdDelete};
    setFocusOrder(focusOrder);
    // The tab row takes the focus first; its subclass in TabControl marks the current tab even
    // though the keyboard has not moved the focus.
    SSTab1->tabBar()->setFocus();

    const QSize clientSize = Twips::size(8760, 4845);
    // The designed size covers the client area only, so the menu bar's height is added to the
    // height of the whole window.
    resize(clientSize.width(), clientSize.height() + menuBar()->sizeHint().height());
    placeOnScreen(this);
}

void frmPhone::changeEvent(QEvent *event)
{
    // The window has no maximise button, but some window managers maximise it all the same
    // (a double click on the title bar, a button of their own); it keeps its size instead.
    if (event->type() == QEvent::WindowStateChange && isMaximized())
        setWindowState(windowState() & ~Qt::WindowMaximized);
    // The base class still sees every state change, after any maximise has been undone.
    QMainWindow::changeEvent(event);
}

frmPhone::~frmPhone()
{
    delete editor_; // it works on this window, so it cannot outlive it
}

void frmPhone::buildPhoneNumbersPage()
{
    QWidget *page = SSTab1->page(0);
    Twips::placeLabel(makeLabel(page, "Label1", QStringLiteral("Names"), headingFont()), 600, 480);
    Twips::placeLabel(makeLabel(page, "Label2", QStringLiteral("Phone Numbers"), headingFont()), 5160, 480);

    lstNames = new NameList(page, book_);
    lstNames->setObjectName(QStringLiteral("lstNames"));
    lstNames->setToolTip(QStringLiteral("Names will be displayed here"));
    lstNames->setAccessibleName(QStringLiteral("Names"));
    Twips::place(lstNames, 240, 840, 2775, 3180);
    // A current row of -1, when the selection is cleared, is ignored, so EntryAt is never asked
    // for row -1 from here and the boxes keep their texts.
    connect(lstNames, &NameList::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ShowSelectedEntry();
    });

    txtDisplay = new MultiLineTextBox(page, "txtDisplay", true, MultiLineTextBox::ScrollBar::WhenTextIsTaller);
    txtDisplay->setFont(textFont());
    txtDisplay->setToolTip(QStringLiteral("Phone Numbers will be displayed here"));
    txtDisplay->setAccessibleName(QStringLiteral("Phone Numbers"));
    Twips::place(txtDisplay, 3960, 840, 4455, 3255);

    cmdNew = makeButton(page, "cmdNew", QStringLiteral("&New"), QStringLiteral("Click here to add a new name to the list."));
    Twips::place(cmdNew, 1560, 4200, 1335, 375);
    // New and Edit open the same editor with a different mode string; both save by appending a new
    // entry.
    connect(cmdNew, &QPushButton::clicked, this, [this] { OpenEditor(QStringLiteral("New")); });

    cmdEdit = makeButton(page, "cmdEdit", QStringLiteral("&Edit"),
                         QStringLiteral("Select a name from the list and click here to make changes to the infomation."));
    Twips::place(cmdEdit, 3840, 4200, 1575, 375);
    connect(cmdEdit, &QPushButton::clicked, this, [this] { OpenEditor(QStringLiteral("Edit")); });

    cmdDelete = makeButton(page, "cmdDelete", QStringLiteral("&Delete"),
                           QStringLiteral("Select a name from the list and click here to delete it."));
    Twips::place(cmdDelete, 6480, 4200, 1335, 375);
    connect(cmdDelete, &QPushButton::clicked, this, [this] {
        // The button runs Delete only while book_.LastIndexValue() is not zero.
        if (book_.LastIndexValue() != 0)
            Delete();
    });
}

void frmPhone::buildAddressPage()
{
    QWidget *page = SSTab1->page(1);
    Twips::placeLabel(makeLabel(page, "Label5", QStringLiteral("Name"), headingFont()), 4200, 480);
    // This box and the one on the Notes page both show the selected entry's name, filled together
    // by ShowSelectedEntry.
    txtAddName = makeLineBox(page, "txtAddName", true);
    txtAddName->setToolTip(QStringLiteral("List Name"));
    txtAddName->setAccessibleName(QStringLiteral("Name"));
    Twips::place(txtAddName, 5040, 480, 2895, 375);

    Twips::placeLabel(makeLabel(page, "Label6", QStringLiteral("Home Address And Email"), textFont()), 600, 720);
    txtAdd = new MultiLineTextBox(page, "txtAdd", true, MultiLineTextBox::ScrollBar::WhenTextIsTaller);
    txtAdd->setFont(textFont());
    txtAdd->setToolTip(QStringLiteral("Home address and Email Address"));
    txtAdd->setAccessibleName(QStringLiteral("Home Address And Email"));
    Twips::place(txtAdd, 480, 1080, 7815, 3375);
}

void frmPhone::buildNotesPage()
{
    QWidget *page = SSTab1->page(2);
    Twips::placeLabel(makeLabel(page, "Label3", QStringLiteral("Name"), headingFont()), 4200, 480);
    txtNotesName = makeLineBox(page, "txtNotesName", true);
    txtNotesName->setToolTip(QStringLiteral("List Name"));
    txtNotesName->setAccessibleName(QStringLiteral("Name"));
    Twips::place(txtNotesName, 5040, 480, 2895, 375);

    Twips::placeLabel(makeLabel(page, "Label4", QStringLiteral("Notes and personal Info"), textFont()), 360, 720);
    // Unlike the other multi-line boxes, which show a scroll bar only when their text is taller,
    // the Notes box always shows a vertical one.
    txtNotes = new MultiLineTextBox(page, "txtNotes", true, MultiLineTextBox::ScrollBar::Vertical);
    txtNotes->setFont(textFont());
    txtNotes->setToolTip(QStringLiteral("Persional information and notes you want to keep."));
    txtNotes->setAccessibleName(QStringLiteral("Notes and personal Info"));
    Twips::place(txtNotes, 240, 1080, 8175, 3375);
}

void frmPhone::buildMenus()
{
    struct Item
    {
        const char *name;
        QString caption;
        std::function<void()> command;
        QKeySequence shortcut = {};
    };
    // Each menu and item gets an object name so code can look them up by it. An item without a
    // shortcut keeps the empty default sequence, which sets none.
    const auto addMenu = [this](const char *name, const QString &caption, const QList<Item> &items) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        for (const Item &item : items) {
            QAction *action = menu->addAction(item.caption);
            action->setObjectName(QString::fromLatin1(item.name));
            action->setShortcut(item.shortcut);
            connect(action, &QAction::triggered, this, item.command);
        }
    };
    // The "mnuFile" object name is what the findChild lookup below depends on; renaming it would
    // silently drop the restore item's update.
    addMenu("mnuFile", QStringLiteral("&File"),
            {{"mnuFileNew", QStringLiteral("&New"), [this] { OpenEditor(QStringLiteral("New")); }},
             {"mnuFileSave", QStringLiteral("&Save"), [this] { Save(); }},
             {"mnuFileEdit", QStringLiteral("&Edit"), [this] { OpenEditor(QStringLiteral("Edit")); }},
             {"mnuFileSort", QStringLiteral("S&ort"), [this] { Sort(); }},
             {"mnuFileDelete", QStringLiteral("&Delete"), [this] { Delete(); }},
             {"mnuFileImport", QStringLiteral("&Import..."), [this] { Import(); }},
             {"mnuFileExport", QStringLiteral("E&xport..."), [this] { Export(); }},
             {"mnuFileSync", QStringLiteral("S&ync..."), [this] { Sync(); }},
             {"mnuFileFind", QStringLiteral("&Find..."), [this] { ShowFind(); }, QKeySequence(Qt::CTRL | Qt::Key_F)},
             {"mnuFilePrint", QStringLiteral("&Print..."), [this] { Print(); }, QKeySequence(Qt::CTRL | Qt::Key_P)},
             {"mnuFileRestore", QStringLiteral("Restore &Previous Book..."), [this] { RestorePreviousBook(); }}});
    // A book that another copy of the program saved since is offered too.
    connect(menuBar()->findChild<QMenu *>(QStringLiteral("mnuFile")), &QMenu::aboutToShow, this,
            [this] { updateRestoreItem(); });
    addMenu("mnuInternet", QStringLiteral("Internet Access"),
            {{"mnuInternetYellow", QStringLiteral("&Yellow Pages"), [this] { OpenYellowPages(); }},
             {"mnuInternetPost", QStringLiteral("&Post Office"), [this] { OpenPostOffice(); }}});
    addMenu("mnuHelp", QStringLiteral("Help"),
            {{"mnuHelpHelp", QStringLiteral("&Help"), [this] { ShowHelp(); }},
             {"mnuHelpAbout", QStringLiteral("&About"), [this] { ShowAbout(); }}});

    // F3 goes on with the last search from anywhere in the window, as in every program that
    // finds; the menu keeps to its items.
    auto *findNext = new QAction(this);
    findNext->setObjectName(QStringLiteral("actFindNext"));
    findNext->setShortcut(QKeySequence(Qt::Key_F3));
    connect(findNext, &QAction::triggered, this, &frmPhone::FindNext);
    // Added to the window rather than to a menu, so F3 works wherever the focus is in the window
    // without a visible item.
    addAction(findNext);
}

void frmPhone::LoadStep(const BookFolders &folders)
{
    // The book may be read from one folder and saved to another: saves go to saveTo, while
    // readFrom becomes the current directory.
    bookDirectory_ = folders.saveTo;
    readFrom_ = folders.readFrom;
    // The window's steps have always left the book's folder the current one, where a user's
    // relative paths in the program's dialogs start; it is done here, once, on the window's
    // thread, since the book's file code itself leaves the process's state alone.
    QDir::setCurrent(folders.readFrom);
    // The restore item is brought up to date once here, and again each time the File menu opens.
    updateRestoreItem();
    RefillNameList();
    // Refill left no row selected. Selecting row 0 emits currentRowChanged(0), which fills the
    // boxes; in an empty book, row 0 gives an invalid index, so nothing is selected and the boxes
    // stay as they are.
    lstNames->setCurrentRow(0);
}

void frmPhone::RefillNameList()
{
    // The list reads its names from the book; refilling leaves no selection and runs
    // nothing, so the boxes keep their texts.
    lstNames->Refill();
}

void frmPhone::ShowSelectedEntry()
{
    // Reached only through currentRowChanged with a row of 0 or more, so the current row names an
    // existing entry.
    const PhoneEntry entry = book_.EntryAt(lstNames->currentRow());
    txtDisplay->setText(entry.Phones);
    txtAdd->setText(entry.Address);
    txtAddName->setText(entry.Name);
    txtNotes->setText(entry.Notes);
    txtNotesName->setText(entry.Name);
    // setText leaves the cursor at the end, which scrolls a long name to its tail; position 0
    // shows the name from its start.
    txtAddName->setCursorPosition(0);
    txtNotesName->setCursorPosition(0);
}
