/*
 * The entry editor: a one-line name box and three multi-line boxes for numbers, address and notes,
 * with Save and Cancel. The constructor lays out the controls, fills them from the templates or
 * from the main window's current entry (LoadStep), then records the four texts, so
 * HoldsUnsavedText reports any change made after opening. Save appends the boxes' texts to the
 * main window's book and selects the last row there; both buttons close the window, which deletes
 * itself.
 */
#include "ui/editor/frmNewName.h"

#include "book/EntryTemplates.h"
#include "book/PhoneBookStore.h"
#include "ui/Platform.h"
#include "ui/Controls.h"
#include "ui/Twips.h"
#include "ui/main/NameList.h"
#include "ui/main/frmPhone.h"

#include <QPushButton>


// No parent makes it a top-level window of its own; main_ is a reference, so the main window must
// outlive it.
frmNewName::frmNewName(frmPhone &main) : QWidget(nullptr), main_(main)
{
    setObjectName(QStringLiteral("frmNewName"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("New Entry"));
    setWindowIcon(ProgramIcon());
    announceWindowsToScreenReaders();

    const QFont labelFont = designFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    Twips::placeLabel(makeLabel(this, "Label1", QStringLiteral("Name"), labelFont), 240, 120);
    txtName = makeLineBox(this, "txtName", false);
    txtName->setToolTip(QStringLiteral("Enter name here."));
    txtName->setAccessibleName(QStringLiteral("Name"));
    Twips::place(txtName, 960, 120, 4695, 375);

    Twips::placeLabel(makeLabel(this, "Label2", QStringLiteral("Phone Numbers"), labelFont), 240, 600);
    txtDisplay = new MultiLineTextBox(this, "txtDisplay", false, MultiLineTextBox::ScrollBar::WhenTextIsTaller);
    txtDisplay->setToolTip(QStringLiteral("Enter Phone numbers here "));
    txtDisplay->setAccessibleName(QStringLiteral("Phone Numbers"));
    // A new entry starts from the templates; LoadStep replaces them when an entry is edited.
    txtDisplay->setText(EntryTemplates::PhoneTemplate);
    Twips::place(txtDisplay, 120, 960, 5535, 2295);

    Twips::placeLabel(makeLabel(this, "Label3", QStringLiteral("Home Address and Email"), labelFont), 360, 3360);
    txtAdd = new MultiLineTextBox(this, "txtAdd", false, MultiLineTextBox::ScrollBar::WhenTextIsTaller);
    txtAdd->setToolTip(QStringLiteral("Enter home address and Email here."));
    txtAdd->setAccessibleName(QStringLiteral("Home Address and Email"));
    txtAdd->setText(EntryTemplates::AddressTemplate);
    Twips::place(txtAdd, 120, 3720, 5535, 2175);

    Twips::placeLabel(makeLabel(this, "Label4", QStringLiteral("Notes and Personal Info"), labelFont), 6240, 480);
    txtNotes = new MultiLineTextBox(this, "txtNotes", false, MultiLineTextBox::ScrollBar::Vertical);
    txtNotes->setToolTip(QStringLiteral("Enter persional information and notes here."));
    txtNotes->setAccessibleName(QStringLiteral("Notes and Personal Info"));
    txtNotes->setText(EntryTemplates::NotesTemplate);
    Twips::place(txtNotes, 6000, 960, 5415, 4935);

    cmdSave = makeButton(this, "cmdSave", QStringLiteral("&Save"),
                         QStringLiteral("after all information is entered into the required fields click here to "
                                        "save the information."));
    Twips::place(cmdSave, 3120, 6120, 1095, 495);
    connect(cmdSave, &QPushButton::clicked, this, &frmNewName::Save);

    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("&Cancel"), QStringLiteral("Click here to exit back to main program."));
    Twips::place(cmdCancel, 6120, 6120, 1095, 495);
    connect(cmdCancel, &QPushButton::clicked, this, &frmNewName::Cancel);

    const QList<QWidget *> focusOrder = {txtName, txtDisplay, txtAdd, txtNotes, cmdSave, cmdCancel};
    setFocusOrder(focusOrder);
    txtName->setFocus();

    // 11550 × 6765 twips rounds to 770 × 451 pixels; resize instead of a fixed size lets
    // placeOnScreen shrink it on a small screen.
    resize(Twips::size(11550, 6765));
    placeOnScreen(this);

    LoadStep();
    // A name is one line; one read from the file keeps its bytes until the user changes it.
    keepOneLine(txtName);
    // Taken after LoadStep and keepOneLine, so the loaded texts are the baseline; each
    // MultiLineTextBox hands back exactly its given text until it changes, so merely opening shows
    // no change.
    opened_ = texts();
}

QStringList frmNewName::texts() const
{
    return {txtName->text(), txtDisplay->text(), txtAdd->text(), txtNotes->text()};
}

// Compares all four texts with those at opening, so a change undone by hand counts as none.
bool frmNewName::HoldsUnsavedText() const
{
    return texts() != opened_;
}

void frmNewName::LoadStep()
{
    // Only the exact string "New" means a fresh entry; any other mode loads the selected one.
    if (main_.book().EditMode == QLatin1String("New")) {
        setWindowTitle(QStringLiteral("New Phone Number & Address"));
        return;
    }
    setWindowTitle(QStringLiteral("Edit Phone Number or Address"));
    // The name comes from the book at the list's current row, the other texts from the main
    // window's boxes as they show them.
    txtName->setText(main_.book().NameAt(main_.lstNames->currentRow()));
    // Shows the start of a name that is longer than the box.
    txtName->setCursorPosition(0);
    txtDisplay->setText(main_.txtDisplay->text());
    txtAdd->setText(main_.txtAdd->text());
    txtNotes->setText(main_.txtNotes->text());
}

void frmNewName::Save()
{
    PhoneBookStore &book = main_.book();
    // A full book refuses the entry with a message and leaves the window open with its texts.
    if (book.IsFull()) {
        main_.platform().ShowMessage(this, QStringLiteral("The phone book is full: it holds %1 entries, the most it can "
                                                          "hold. Delete an entry to make room for this one.")
                                               .arg(MaxEntries));
        return;
    }
    if (book.EditMode != QLatin1String("New"))
        book.EditMode = QStringLiteral("Edit");

    book.BookChanged = true;
    // The list of names hears of the new entry from the book; selecting it shows its texts.
    book.AppendEntry({txtName->text(), txtAdd->text(), txtNotes->text(), txtDisplay->text()});
    main_.lstNames->setCurrentRow(book.LastIndexValue());
    // close deletes the window (WA_DeleteOnClose), so nothing of it may be used after this line.
    close();
}

void frmNewName::Cancel()
{
    // Closing without saving leaves the book as it was.
    close();
}
