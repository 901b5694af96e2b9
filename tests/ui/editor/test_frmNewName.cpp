/*
 * Exercises the name editor opened by New and Edit from the main window: its layout, captions and
 * tooltips, the templates it starts from, its keyboard order, and how Save, Cancel and the close
 * box change the book, the name list and the file. Save appends the editor's texts as a new entry,
 * so Edit leaves the original in place and adds a copy, and text left untouched keeps its exact
 * bytes from file to file. Several tests close the main window while an editor is open, feeding
 * queued answers to the fixture's message boxes. The helpers flush deferred deletions before
 * scanning top-level windows, and cleanup fails any test that leaves an editor alive.
 */
#include "MainWindowFixture.h"

#include "book/EntryTemplates.h"
#include "platform/AnsiCodePage.h"
#include "ui/Twips.h"
#include "ui/editor/frmNewName.h"

#include <QClipboard>
#include <QMimeData>
#include <QPushButton>

namespace {

// Skips hidden editors, so one that has closed but still awaits deletion is not returned;
// editorCount below counts hidden ones too.
frmNewName *openEditor()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmNewName *found = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *editor = qobject_cast<frmNewName *>(window); editor && editor->isVisible())
            found = editor;
    return found;
}

int editorCount()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        count += qobject_cast<frmNewName *>(window) != nullptr;
    return count;
}

// Box order is name, phones, address, notes, which differs from the order PhoneEntry is built with
// below.
QStringList editorTexts(frmNewName *editor)
{
    return {editor->txtName->text(), editor->txtDisplay->text(), editor->txtAdd->text(), editor->txtNotes->text()};
}

} // namespace

class TestFrmNewName : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutes(); }
    // Runs after every test function and data row, so each test must close its editor itself.
    void cleanup() { QCOMPARE(editorCount(), 0); }

    void window()
    {
        MainWindowFixture app;
        app.start();
        app.trigger("mnuFileNew");
        frmNewName *editor = openEditor();
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QCOMPARE(editor->windowTitle(), QStringLiteral("New Phone Number & Address"));
        QCOMPARE(editor->size(), QSize(770, 451));
        QVERIFY(!editor->parentWidget());
        QVERIFY(editor->windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(editor->windowIcon().availableSizes(), app.window->windowIcon().availableSizes());
        QVERIFY(!editor->cmdSave->isDefault() && !editor->cmdSave->autoDefault());
        QVERIFY(!editor->cmdCancel->isDefault() && !editor->cmdCancel->autoDefault());
        // The name box has no length limit short of the largest int.
        QCOMPARE(editor->txtName->maxLength(), std::numeric_limits<int>::max());
        for (QWidget *box : QList<QWidget *>{editor->txtName, editor->txtDisplay, editor->txtAdd, editor->txtNotes})
            QVERIFY(!box->property("readOnly").toBool());
        QCOMPARE(editor->txtNotes->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(editor->txtDisplay->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(editor->txtAdd->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        editor->Cancel();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");
        // Each row holds a control's design position and size in twips, its caption and its
        // tooltip, compared exactly as written.
        const auto row = [](const char *name, int l, int t, int w, int h, const char *caption, const char *tooltip) {
            QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h) << QString::fromLatin1(caption)
                                << QString::fromLatin1(tooltip);
        };
        // A label has no design size: it is as large as its caption.
        row("Label1", 240, 120, 0, 0, "Name", "");
        row("txtName", 960, 120, 4695, 375, "", "Enter name here.");
        row("Label2", 240, 600, 0, 0, "Phone Numbers", "");
        row("txtDisplay", 120, 960, 5535, 2295, "", "Enter Phone numbers here ");
        row("Label3", 360, 3360, 0, 0, "Home Address and Email", "");
        row("txtAdd", 120, 3720, 5535, 2175, "", "Enter home address and Email here.");
        row("Label4", 6240, 480, 0, 0, "Notes and Personal Info", "");
        row("txtNotes", 6000, 960, 5415, 4935, "", "Enter persional information and notes here.");
        row("cmdSave", 3120, 6120, 1095, 495, "&Save",
            "after all information is entered into the required fields click here to save the information.");
        row("cmdCancel", 6120, 6120, 1095, 495, "&Cancel", "Click here to exit back to main program.");
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        MainWindowFixture app;
        app.start();
        app.trigger("mnuFileNew");
        frmNewName *editor = openEditor();
        auto *control = editor->findChild<QWidget *>(name);
        QVERIFY(control);
        // Only the position comes from the design here; labels have zero design size.
        QCOMPARE(control->pos(), Twips::rect(twips.x(), twips.y(), 0, 0).topLeft());
        if (auto *label = qobject_cast<QLabel *>(control)) {
            QCOMPARE(label->text(), caption);
            QCOMPARE(label->font().pointSizeF(), 9.75);
            QCOMPARE(label->font().weight(), QFont::Bold);
            // For example, Label1 must be exactly the size of "Name" in its 9.75-point bold font.
            QCOMPARE(label->size(), QFontMetrics(label->font()).size(0, caption));
        } else {
            QCOMPARE(control->size(), Twips::size(twips.width(), twips.height()));
            // Boxes and buttons keep the editor's font, not the labels' bold one.
            QCOMPARE(control->font(), editor->font());
        }
        if (auto *button = qobject_cast<QPushButton *>(control))
            QCOMPARE(button->text(), caption);
        QCOMPARE(control->toolTip(), tooltip);
        editor->Cancel();
    }

    void templates()
    {
        // Sizes count characters; all are ASCII, so they equal the bytes these texts take in the
        // file.
        QCOMPARE(EntryTemplates::PhoneTemplate.size(), 63);
        QCOMPARE(EntryTemplates::AddressTemplate.size(), 49);
        QCOMPARE(EntryTemplates::NotesTemplate.size(), 48);
        QCOMPARE(EntryTemplates::PhoneTemplate,
                 QStringLiteral("\r\nHome Phone:\r\n\r\nCell Phone:\r\n\r\nWork Phone:\r\n\r\nPager:\r\n\r\nFax:\r\n"));
        // Each template starts with CR LF and separates its headings with an empty line.
        QCOMPARE(EntryTemplates::AddressTemplate, QStringLiteral("\r\nAddress:\r\n\r\nCity:\r\n\r\nState:\r\n\r\nZip:\r\n\r\nEmail:\r\n"));
        QCOMPARE(EntryTemplates::NotesTemplate, QStringLiteral("\r\nBirthDay:\r\n\r\nAnniversry:\r\n\r\nOther:\r\n\r\nNotes:\r\n"));
    }

    void keyboardOrderStartsAtTheName()
    {
        MainWindowFixture app;
        app.start();
        // Opened with the New button this time; the name box must hold the focus first.
        QTest::mouseClick(app.window->cmdNew, Qt::LeftButton);
        frmNewName *editor = openEditor();
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QCOMPARE(QApplication::focusWidget(), editor->txtName);
        QStringList order;
        // Six Tabs pass the five other controls and wrap back to the name box.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(order, (QStringList{"txtDisplay", "txtAdd", "txtNotes", "cmdSave", "cmdCancel", "txtName"}));

        // Enter and Esc press neither button, not even the one with the focus.
        for (QWidget *focused : QList<QWidget *>{editor->txtName, editor->cmdSave, editor->cmdCancel}) {
            focused->setFocus();
            // Key_Return is the main Enter key and Key_Enter the keypad's; none of these may close
            // the editor, and QVERIFY2 names the focused control on failure.
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(focused, key);
                QVERIFY2(openEditor(), qPrintable(focused->objectName()));
            }
        }
        // The fresh book still lists only its one blank entry, so no key above saved anything.
        QCOMPARE(app.listedNames(), QStringList{""});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier); // Alt+C is Cancel
        QTRY_VERIFY(!openEditor()); // an access key presses its button with a short animation
    }

    void newThenSaveUntouched()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        QTest::mouseClick(app.window->cmdNew, Qt::LeftButton);
        QCOMPARE(app.book.EditMode, QStringLiteral("New"));
        frmNewName *editor = openEditor();
        QCOMPARE(editorTexts(editor),
                 (QStringList{"", EntryTemplates::PhoneTemplate, EntryTemplates::AddressTemplate, EntryTemplates::NotesTemplate}));
        QTest::mouseClick(editor->cmdSave, Qt::LeftButton);

        QVERIFY(!openEditor());
        QVERIFY(app.book.BookChanged);
        QCOMPARE(app.listedNames(), (QStringList{"A", ""}));
        QCOMPARE(app.window->lstNames->currentRow(), 1);
        // PhoneEntry takes name, address, notes, phones in that order, so this is a blank name
        // plus the untouched templates.
        QCOMPARE(app.book.EntryAt(1),
                 (PhoneEntry{"", EntryTemplates::AddressTemplate, EntryTemplates::NotesTemplate, EntryTemplates::PhoneTemplate}));
        // shownTexts lists phones, address, name, notes and the name again.
        QCOMPARE(app.shownTexts(), (QStringList{EntryTemplates::PhoneTemplate, EntryTemplates::AddressTemplate, "",
                                                EntryTemplates::NotesTemplate, ""}));
        // The file still holds only A: the editor's Save changes the book in memory, and only the
        // menu's Save writes the file.
        QCOMPARE(app.file(), bookFileBytes({entry("A")})); // only Save writes the file
    }

    void typedTextsBecomeTheNewEntry()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        app.trigger("mnuFileNew");
        frmNewName *editor = openEditor();
        QTest::keyClicks(editor->txtName, "Zoe Smith");
        // The phone template is cleared first; the Return typed between the numbers is stored as
        // CR LF.
        editor->txtDisplay->clear();
        QTest::keyClicks(editor->txtDisplay, "555");
        QTest::keyClick(editor->txtDisplay, Qt::Key_Return);
        QTest::keyClicks(editor->txtDisplay, "556");
        // The access key is sent only once the editor is confirmed active.
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QTest::keyClick(editor->txtDisplay, Qt::Key_S, Qt::AltModifier); // Alt+S is Save
        QTRY_VERIFY(!openEditor());
        QCOMPARE(app.book.NameAt(1), QStringLiteral("Zoe Smith"));
        QCOMPARE(app.book.EntryAt(1).Phones, QStringLiteral("555\r\n556"));
        QCOMPARE(app.window->txtNotesName->text(), QStringLiteral("Zoe Smith"));

        app.trigger("mnuFileSave");
        // Loading the written file into a new store must give back the same entries, CR LF
        // included.
        PhoneBookStore reloaded;
        QVERIFY(LoadBook(reloaded, app.platform.directory.path()).ok());
        QCOMPARE(entriesOf(reloaded), entriesOf(app.book));
    }

    void editAppendsACopyAndLeavesTheOriginal()
    {
        MainWindowFixture app;
        app.start({entry("A"), {"B", "", "", ""}});
        app.window->lstNames->setCurrentRow(0);
        QTest::mouseClick(app.window->cmdEdit, Qt::LeftButton);
        frmNewName *editor = openEditor();
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Phone Number or Address"));
        QCOMPARE(editorTexts(editor), (QStringList{"A", "A phones", "A address", "A notes"}));
        // Saving an Edit appends the copy at the end and selects it, leaving A at row 0 unchanged.
        editor->Save();
        QCOMPARE(app.listedNames(), (QStringList{"A", "B", "A"}));
        QCOMPARE(app.book.EntryAt(2), app.book.EntryAt(0));
        QCOMPARE(app.window->lstNames->currentRow(), 2);

        // Edit again: a copy of the copy; the first original stays in its place.
        app.trigger("mnuFileEdit");
        editor = openEditor();
        editor->txtName->setText("A2");
        editor->Save();
        QCOMPARE(app.listedNames(), (QStringList{"A", "B", "A", "A2"}));
        // The renamed copy keeps A's other texts.
        QCOMPARE(app.book.EntryAt(3).Notes, QStringLiteral("A notes"));
        QCOMPARE(app.window->lstNames->currentRow(), 3);

        // Edit on an entry with empty texts shows empty boxes, not the templates.
        app.window->lstNames->setCurrentRow(1);
        app.trigger("mnuFileEdit");
        editor = openEditor();
        // Templates fill only New; an existing entry's empty texts stay empty.
        QCOMPARE(editorTexts(editor), (QStringList{"B", "", "", ""}));
        editor->Save();
        QCOMPARE(app.book.EntryAt(4), (PhoneEntry{"B", "", "", ""}));
    }

    // Edit, then Save without changes, copies the entry byte for byte: every text goes from
    // the file through the main window's boxes, the editor and the book back to the file.
    void editCopiesAwkwardTextsByteForByte_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Rows mix lone and doubled line breaks, breaks and tabs at the ends, and bytes with no
        // character in the code page, all of which must survive unchanged.
        QTest::newRow("no-break space") << QByteArray("a\xA0" "b\xA0");
        QTest::newRow("lone CR") << QByteArray("a\rb");
        QTest::newRow("lone LF") << QByteArray("a\nb");
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb");
        QTest::newRow("trailing CR LF") << QByteArray("a\r\n");
        QTest::newRow("CR and LF at the ends") << QByteArray("\na\r");
        QTest::newRow("tabs") << QByteArray("\ta\t\tb\t");
        QTest::newRow("undefined bytes") << QByteArray("\x81\x8D\x8F\x90\x9D");
        QTest::newRow("FF") << QByteArray("\xFF");
        QTest::newRow("empty") << QByteArray();
        // This row holds all 256 byte values, 0 to 255, in one text.
        QByteArray everyByte;
        for (int byte = 0; byte < 256; ++byte)
            everyByte.append(char(byte));
        QTest::newRow("every byte") << everyByte;
    }
    void editCopiesAwkwardTextsByteForByte()
    {
        QFETCH(QByteArray, text);
        // The second entry has the same bytes in all four fields, name included.
        const QVector<QByteArray> awkward{text, text, text, text};
        MainWindowFixture app;
        app.start({entry("A"), awkward});
        NameList *names = app.window->lstNames;
        // Selects row 1 by clicking the centre of its rectangle in the list's viewport.
        QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualRect(names->model()->index(1, 0)).center());
        QTest::mouseClick(app.window->cmdEdit, Qt::LeftButton);
        QTest::mouseClick(openEditor()->cmdSave, Qt::LeftButton);
        // All five main-window boxes show the bytes as converted through the code page.
        QCOMPARE(app.shownTexts(), QStringList(5, AnsiCodePage::toUnicode(text)));
        app.trigger("mnuFileSave");
        // The file holds A, the original awkward entry and its copy, byte for byte.
        QCOMPARE(app.file(), bookFileBytes({entry("A"), awkward, awkward}));
    }

    // Text the user changes keeps its line breaks as CR LF, its no-break spaces and its tabs.
    void changedTextsStoreLineBreaksAsCrLf()
    {
        MainWindowFixture app;
        // The address starts with a lone LF.
        app.start({{"A", "one\ntwo", "", ""}});
        app.trigger("mnuFileEdit");
        frmNewName *editor = openEditor();
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));

        // Typing and taking it back again leaves the text as it was given.
        editor->txtAdd->setFocus();
        // Ctrl+End moves to the end; typing x and erasing it must keep the lone LF.
        QTest::keyClick(editor->txtAdd, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor->txtAdd, Qt::Key_X);
        QTest::keyClick(editor->txtAdd, Qt::Key_Backspace);
        QCOMPARE(editor->txtAdd->text(), QStringLiteral("one\ntwo"));

        // Return, Shift+Return and keypad Enter each add a line break; once the text is changed,
        // these and the existing break are all written as CR LF.
        QTest::keyClick(editor->txtAdd, Qt::Key_Return);
        QTest::keyClick(editor->txtAdd, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(editor->txtAdd, Qt::Key_Enter);
        QTest::keyClicks(editor->txtAdd, QStringLiteral("a\u00A0b"));
        // Inserted like a paste, with a tab and a lone LF.
        editor->txtAdd->insertPlainText(QStringLiteral("\tc\nd")); // as a paste does
        QTest::keyClicks(editor->txtName, QStringLiteral("\u00A0"));
        QTest::mouseClick(editor->cmdSave, Qt::LeftButton);
        app.trigger("mnuFileSave");
        // For example, "one\ntwo" plus three breaks, then a, no-break space, b, tab, c, a break
        // and d, becomes one\r\ntwo\r\n\r\n\r\na, 0xA0, b, tab, c\r\nd; the name gets its no-break
        // space ahead of A, and the original keeps its lone LF.
        QCOMPARE(app.file(), bookFileBytes({{"A", "one\ntwo", "", ""}, {"\xA0" "A", "one\r\ntwo\r\n\r\n\r\na\xA0" "b\tc\r\nd", "", ""}}));
    }

    void editOnTheBlankEntryOfAFreshBook()
    {
        MainWindowFixture app;
        app.start();
        app.trigger("mnuFileEdit");
        frmNewName *editor = openEditor();
        // A fresh book's one entry is blank, and Edit on it shows four empty boxes, not the
        // templates.
        QCOMPARE(editorTexts(editor), QStringList(4, ""));
        editor->Save();
        QCOMPARE(entriesOf(app.book), QVector<PhoneEntry>(2));
        // Save appends a second blank entry, so the last index is 1.
        QCOMPARE(app.book.LastIndex(), std::optional<qint16>(1));
    }

    void cancelAndCloseBoxChangeNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAndCloseBoxChangeNothing()
    {
        QFETCH(bool, closeBox);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        app.window->lstNames->setCurrentRow(1);
        app.trigger("mnuFileNew");
        frmNewName *editor = openEditor();
        QTest::keyClicks(editor->txtName, "typed");
        QTest::keyClicks(editor->txtNotes, "typed");
        // Both ways of leaving must discard the typed name and notes.
        if (closeBox)
            editor->close();
        else
            QTest::mouseClick(editor->cmdCancel, Qt::LeftButton);
        QVERIFY(!openEditor());
        QCOMPARE(app.listedNames(), (QStringList{"A", "B"}));
        QCOMPARE(app.selectedName(), QStringLiteral("B"));
        // The main window still shows B, the entry selected before the editor opened.
        QCOMPARE(app.shownTexts(), (QStringList{"B phones", "B address", "B", "B notes", "B"}));
        QVERIFY(!app.book.BookChanged);
        QCOMPARE(app.book.EntryCount(), 2);

        // The next opening starts from the design again.
        app.trigger("mnuFileNew");
        // The typed text does not carry over: the new editor shows an empty name and the
        // templates.
        QCOMPARE(editorTexts(openEditor()),
                 (QStringList{"", EntryTemplates::PhoneTemplate, EntryTemplates::AddressTemplate, EntryTemplates::NotesTemplate}));
        openEditor()->Cancel();
    }

    void openingAnOpenEditorOnlyBringsItForward()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        app.trigger("mnuFileEdit");
        frmNewName *editor = openEditor();
        editor->txtName->setText("changed");
        // A second command while the editor is open changes EditMode to New, but the editor keeps
        // its Edit title and its typed name.
        app.trigger("mnuFileNew");
        QCOMPARE(openEditor(), editor);
        QCOMPARE(editorCount(), 1);
        QCOMPARE(app.book.EditMode, QStringLiteral("New"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Phone Number or Address"));
        QCOMPARE(editor->txtName->text(), QStringLiteral("changed"));

        // Selecting another name meanwhile leaves the editor as it is; Save appends as usual.
        app.window->lstNames->setCurrentRow(0);
        // The editor keeps A's phones after the list selection moves.
        QCOMPARE(editor->txtDisplay->text(), QStringLiteral("A phones"));
        editor->Save();
        // Save appends the typed name after A.
        QCOMPARE(app.listedNames(), (QStringList{"A", "changed"}));
    }

    void deletingOrSortingWhileTheEditorIsOpen()
    {
        MainWindowFixture app;
        app.start({entry("C"), entry("B"), entry("A")});
        app.trigger("mnuFileEdit"); // filled from C
        frmNewName *editor = openEditor();
        // This single Ok answers the delete confirmation.
        app.platform.answers = {MessageAnswer::Ok};
        app.trigger("mnuFileDelete"); // C goes
        app.trigger("mnuFileSort");
        QCOMPARE(app.listedNames(), (QStringList{"A", "B"}));
        editor->Save();
        // The copy of C is appended after the sorted entries and becomes the selection.
        QCOMPARE(app.listedNames(), (QStringList{"A", "B", "C"})); // after the sorted ones
        QCOMPARE(app.book.EntryAt(2).Phones, QStringLiteral("C phones"));
        QCOMPARE(app.selectedName(), QStringLiteral("C"));
    }

    void closePromptAfterSave()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        app.trigger("mnuFileNew");
        // Save closes the editor before the main window closes, so only Save Changes? is asked,
        // and Yes writes the new entry.
        openEditor()->Save();
        app.platform.answers = {MessageAnswer::Yes};
        app.close();
        QCOMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown[0].text, QStringLiteral("Save Changes?"));
        QVERIFY(!app.window);
        QCOMPARE(app.file(), bookFileBytes({entry("A"), {"", EntryTemplates::AddressTemplate.toLatin1(),
                                                          EntryTemplates::NotesTemplate.toLatin1(),
                                                          EntryTemplates::PhoneTemplate.toLatin1()}}));
    }

    void editorClosesWithTheMainWindow()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        app.trigger("mnuFileNew");
        app.platform.answers = {MessageAnswer::Cancel};
        // A changed book makes closing ask Save Changes?, and the queued Cancel stops the close.
        app.book.BookChanged = true;
        app.close();
        QVERIFY(openEditor()); // the prompt kept both open
        app.book.BookChanged = false;
        // With no changes left the close goes through and takes the untouched editor with it.
        app.close();
        QVERIFY(!app.window);
        QVERIFY(!openEditor());
    }

    // Closing the main window while the editor holds typed text first asks, No the default.
    void closingWithTypedTextAsksFirst_data()
    {
        QTest::addColumn<bool>("bookChanged");
        QTest::addColumn<QList<MessageAnswer>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No keeps both") << false << QList<MessageAnswer>{MessageAnswer::No} << false;
        // An empty answers list stands for Esc; the default button backs out, so both windows
        // stay.
        QTest::newRow("Esc keeps both") << false << QList<MessageAnswer>{} << false;
        QTest::newRow("Yes closes both") << false << QList<MessageAnswer>{MessageAnswer::Yes} << true;
        QTest::newRow("No, after changes") << true << QList<MessageAnswer>{MessageAnswer::No} << false;
        QTest::newRow("Yes, then Save Changes? Yes")
            << true << QList<MessageAnswer>{MessageAnswer::Yes, MessageAnswer::Yes} << true;
    }
    void closingWithTypedTextAsksFirst()
    {
        QFETCH(bool, bookChanged);
        QFETCH(QList<MessageAnswer>, answers);
        QFETCH(bool, closed);
        MainWindowFixture app;
        app.start({entry("A")});
        app.book.BookChanged = bookChanged;
        app.trigger("mnuFileNew");
        frmNewName *editor = openEditor();
        QTest::keyClicks(editor->txtName, "Typed");
        // The main window is active when it closes, so the later check shows the editor being
        // brought back to the front.
        QApplication::setActiveWindow(app.window);
        app.platform.answers = answers;
        app.close();

        QVERIFY(!app.platform.shown.isEmpty());
        const ShownMessage &question = app.platform.shown[0];
        QCOMPARE(question.text, QStringLiteral("The entry in the editor has not been saved. Close without it?"));
        QCOMPARE(question.title, QStringLiteral("Exit"));
        QCOMPARE(question.buttons, MessageButtons::YesNo);
        QCOMPARE(question.defaultButton, MessageDefault::BackOut);
        // Save Changes? follows as a second message only when the close goes ahead with a changed
        // book.
        QCOMPARE(app.platform.shown.size(), closed && bookChanged ? 2 : 1);
        if (closed && bookChanged)
            QCOMPARE(app.platform.shown[1].text, QStringLiteral("Save Changes?"));
        QCOMPARE(app.window.isNull(), closed);
        QCOMPARE(openEditor() != nullptr, !closed);
        if (!closed) {
            QCOMPARE(editor->txtName->text(), QStringLiteral("Typed"));
            QVERIFY(QTest::qWaitForWindowActive(editor)); // brought to the front
            editor->Cancel();
        }
    }

    void closingWithAnUntouchedOrTakenBackEditorAsksNothing()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        app.trigger("mnuFileEdit");
        frmNewName *editor = openEditor();
        // End, x and Backspace leave the name as it was, so the editor counts as untouched and
        // closing asks nothing.
        QTest::keyClick(editor->txtName, Qt::Key_End);
        QTest::keyClicks(editor->txtName, "x");
        QTest::keyClick(editor->txtName, Qt::Key_Backspace); // typed and taken back
        app.close();
        QVERIFY(app.platform.shown.isEmpty());
        QVERIFY(!app.window);
        QVERIFY(!openEditor());
    }

    // A line break that enters the Name box becomes a blank; one at the end goes.
    void theNameIsOneLine_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("name");
        QTest::newRow("LF") << "Ann\nLee" << "Ann Lee";
        QTest::newRow("CR LF") << "Ann\r\nLee" << "Ann Lee";
        QTest::newRow("lone CR") << "Ann\rLee" << "Ann Lee";
        QTest::newRow("line separator") << QString("Ann") + QChar::LineSeparator + "Lee" << "Ann Lee";
        QTest::newRow("break at the end") << "Ann Lee\r\n" << "Ann Lee";
        // "Ann\n\nLee\n\n" gives each inner break a blank and drops the last break, so the result
        // is "Ann  Lee ".
        QTest::newRow("two breaks") << "Ann\n\nLee\n\n" << "Ann  Lee ";
    }
    void theNameIsOneLine()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, name);
        MainWindowFixture app;
        app.start({entry("A")});
        app.trigger("mnuFileNew");
        frmNewName *editor = openEditor();
        QGuiApplication::clipboard()->setText(pasted);
        editor->txtName->setFocus();
        QTest::keyClick(editor->txtName, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->txtName->text(), name);
        // The cursor stands after the pasted text, at the end of the name.
        QCOMPARE(editor->txtName->cursorPosition(), int(name.size()));

        // Dropped text is made one line just the same.
        editor->txtName->clear();
        auto *dropped = new QMimeData;
        dropped->setText(pasted);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
        // Calling event() directly skips drag-and-drop handling and tests only how the box takes a
        // drop; the test still owns the mime data and deletes it afterwards.
        static_cast<QObject *>(editor->txtName)->event(&drop); // straight to the box, past the drag machinery
        QCOMPARE(editor->txtName->text(), name);
        delete dropped;

        editor->Save();
        app.trigger("mnuFileSave");
        // The new entry in the file has the one-line name and the untouched templates, in
        // PhoneEntry's name, address, notes, phones order.
        QCOMPARE(app.file(), bookFileBytes({entry("A"), {name.toLatin1(), EntryTemplates::AddressTemplate.toLatin1(),
                                                          EntryTemplates::NotesTemplate.toLatin1(),
                                                          EntryTemplates::PhoneTemplate.toLatin1()}}));
    }

    void fullBookRefusesTheNewEntry()
    {
        MainWindowFixture app;
        // Starts with MaxEntries entries, leaving no room for one more.
        app.start(QVector<QVector<QByteArray>>(MaxEntries, QVector<QByteArray>{"n", "", "", ""}));
        app.trigger("mnuFileNew");
        frmNewName *editor = openEditor();
        editor->txtName->setText("one too many");
        editor->Save();
        QCOMPARE(app.platform.shown.size(), 1);
        QVERIFY(app.platform.shown[0].text.contains("The phone book is full"));
        // After the refusal the editor stays open with its typed name, and the book, its list and
        // its changed flag are as before.
        QCOMPARE(openEditor(), editor);
        QCOMPARE(editor->txtName->text(), QStringLiteral("one too many"));
        QCOMPARE(app.book.EntryCount(), MaxEntries);
        QCOMPARE(app.window->lstNames->count(), MaxEntries);
        QVERIFY(!app.book.BookChanged);
        editor->Cancel();
    }
};

QTEST_MAIN(TestFrmNewName)
#include "test_frmNewName.moc"
