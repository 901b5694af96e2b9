#include "MainWindowFixture.h"

#include "ui/Twips.h"

#include <QClipboard>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>

class TestFrmPhoneDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    void window()
    {
        MainWindowFixture app;
        app.start();
        QCOMPARE(app.window->windowTitle(), QStringLiteral("Tavorine v2.0"));
        QCOMPARE(app.window->centralWidget()->size(), QSize(584, 323));
        const Qt::WindowFlags flags = app.window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!app.window->windowIcon().isNull());
        QCOMPARE(app.window->windowIcon().availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));

        // A window manager's own maximise leaves the window as it was.
        const QSize size = app.window->size();
        app.window->showMaximized();
        QTRY_VERIFY(!app.window->isMaximized());
        QCOMPARE(app.window->size(), size);

        // Resizing moves and sizes nothing.
        const QRect list = app.window->lstNames->geometry();
        app.window->resize(900, 700);
        QCoreApplication::processEvents();
        QCOMPARE(app.window->lstNames->geometry(), list);
        QCOMPARE(app.window->SSTab1->geometry(), Twips::rect(0, 0, 8775, 4815));
    }

    // Places in twips, measured from the tab control's top left corner. A label has no
    // design size: it is as large as its caption.
    void controlPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("twips");
        const auto row = [](const char *name, int page, int l, int t, int w, int h) {
            QTest::newRow(name) << QString::fromLatin1(name) << page << QRect(l, t, w, h);
        };
        const auto label = [row](const char *name, int page, int l, int t) { row(name, page, l, t, 0, 0); };
        label("Label1", 0, 600, 480);
        label("Label2", 0, 5160, 480);
        row("lstNames", 0, 240, 840, 2775, 3180);
        row("txtDisplay", 0, 3960, 840, 4455, 3255);
        row("cmdNew", 0, 1560, 4200, 1335, 375);
        row("cmdEdit", 0, 3840, 4200, 1575, 375);
        row("cmdDelete", 0, 6480, 4200, 1335, 375);
        label("Label5", 1, 4200, 480);
        row("txtAddName", 1, 5040, 480, 2895, 375);
        label("Label6", 1, 600, 720);
        row("txtAdd", 1, 480, 1080, 7815, 3375);
        label("Label3", 2, 4200, 480);
        row("txtNotesName", 2, 5040, 480, 2895, 375);
        label("Label4", 2, 360, 720);
        row("txtNotes", 2, 240, 1080, 8175, 3375);
    }
    void controlPlaces()
    {
        QFETCH(QString, name);
        QFETCH(int, page);
        QFETCH(QRect, twips);
        MainWindowFixture app;
        app.start();
        auto *control = app.window->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), app.window->SSTab1->page(page));
        QCOMPARE(control->mapTo(app.window->SSTab1, QPoint(0, 0)), Twips::rect(twips.x(), twips.y(), 0, 0).topLeft());
        if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->size(), QFontMetrics(label->font()).size(0, label->text()));
        else
            QCOMPARE(control->size(), Twips::size(twips.width(), twips.height()));
    }

    void textsTooltipsAndFonts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<qreal>("points"); // 0: the window's default font
        QTest::addColumn<QString>("accessibleName");
        QTest::newRow("Label1") << "Label1" << "Names" << "" << 12.0 << "";
        QTest::newRow("Label2") << "Label2" << "Phone Numbers" << "" << 12.0 << "";
        QTest::newRow("Label5") << "Label5" << "Name" << "" << 12.0 << "";
        QTest::newRow("Label6") << "Label6" << "Home Address And Email" << "" << 9.75 << "";
        QTest::newRow("Label3") << "Label3" << "Name" << "" << 12.0 << "";
        QTest::newRow("Label4") << "Label4" << "Notes and personal Info" << "" << 9.75 << "";
        QTest::newRow("lstNames") << "lstNames" << "" << "Names will be displayed here" << 0.0 << "Names";
        QTest::newRow("txtDisplay") << "txtDisplay" << "" << "Phone Numbers will be displayed here" << 9.75
                                    << "Phone Numbers";
        QTest::newRow("txtAddName") << "txtAddName" << "" << "List Name" << 0.0 << "Name";
        QTest::newRow("txtAdd") << "txtAdd" << "" << "Home address and Email Address" << 9.75
                                << "Home Address And Email";
        QTest::newRow("txtNotesName") << "txtNotesName" << "" << "List Name" << 0.0 << "Name";
        QTest::newRow("txtNotes") << "txtNotes" << "" << "Persional information and notes you want to keep." << 9.75
                                  << "Notes and personal Info";
        QTest::newRow("cmdNew") << "cmdNew" << "&New" << "Click here to add a new name to the list." << 0.0 << "";
        QTest::newRow("cmdEdit") << "cmdEdit" << "&Edit"
                                 << "Select a name from the list and click here to make changes to the infomation."
                                 << 0.0 << "";
        QTest::newRow("cmdDelete") << "cmdDelete" << "&Delete"
                                   << "Select a name from the list and click here to delete it." << 0.0 << "";
    }
    void textsTooltipsAndFonts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        QFETCH(qreal, points);
        QFETCH(QString, accessibleName);
        MainWindowFixture app;
        app.start();
        auto *control = app.window->findChild<QWidget *>(name);
        QVERIFY(control);
        if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->text(), caption);
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            QCOMPARE(button->text(), caption);
            QVERIFY(!button->isDefault() && !button->autoDefault());
        }
        QCOMPARE(control->toolTip(), tooltip);
        QCOMPARE(control->accessibleName(), accessibleName);
        if (points > 0) {
            QCOMPARE(control->font().pointSizeF(), points);
            QCOMPARE(control->font().weight(), QFont::Bold);
            QCOMPARE(control->font().family(), QStringLiteral("MS Sans Serif"));
        } else {
            QCOMPARE(control->font(), app.window->font());
        }
    }

    void tabPagesAndMenus()
    {
        MainWindowFixture app;
        app.start();
        QTabBar *tabs = app.window->SSTab1->tabBar();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Phone Numbers"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Home Address and Email"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Notes And Personal Info "));
        QCOMPARE(tabs->height(), Twips::toPixels(295));
        QCOMPARE(app.window->SSTab1->tabBar()->currentIndex(), 0);

        QStringList menus;
        for (QAction *menu : app.window->menuBar()->actions()) {
            QStringList items;
            for (QAction *item : menu->menu()->actions())
                items.append(item->objectName() + '=' + item->text()
                             + (item->shortcut().isEmpty() ? QString() : " (" + item->shortcut().toString() + ')'));
            menus.append(menu->menu()->objectName() + '=' + menu->text() + ": " + items.join(", "));
        }
        QCOMPARE(menus, (QStringList{
                            "mnuFile=&File: mnuFileNew=&New, mnuFileSave=&Save, mnuFileEdit=&Edit, mnuFileSort=S&ort, "
                            "mnuFileDelete=&Delete, mnuFileImport=&Import..., mnuFileExport=E&xport..., mnuFileSync=S&ync..., "
                            "mnuFileFind=&Find... (Ctrl+F), mnuFilePrint=&Print... (Ctrl+P), mnuFileRestore=Restore &Previous Book...",
                            "mnuInternet=Internet Access: mnuInternetYellow=&Yellow Pages, mnuInternetPost=&Post Office",
                            "mnuHelp=Help: mnuHelpHelp=&Help, mnuHelpAbout=&About"}));
    }

    // The tab row has the focus as the window opens, and shows it.
    void theTabRowMarksItsFocus()
    {
        MainWindowFixture app;
        app.start();
        QApplication::setActiveWindow(app.window);
        QVERIFY(QTest::qWaitForWindowActive(app.window));
        QTabBar *tabs = app.window->SSTab1->tabBar();
        QVERIFY(tabs->hasFocus());
        const QImage focused = tabs->grab().toImage();
        app.window->lstNames->setFocus();
        QVERIFY(!tabs->hasFocus());
        QVERIFY(tabs->grab().toImage() != focused);
        tabs->setFocus();
        QCOMPARE(tabs->grab().toImage(), focused);
    }

    void keyboardRunsThroughTheControlsInOrder()
    {
        MainWindowFixture app;
        app.start();
        QApplication::setActiveWindow(app.window);
        QVERIFY(QTest::qWaitForWindowActive(app.window));
        QTabBar *tabs = app.window->SSTab1->tabBar();
        QCOMPARE(QApplication::focusWidget(), tabs);
        const auto focusOrder = [&] {
            QStringList order;
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                order.append(QApplication::focusWidget()->objectName());
                if (QApplication::focusWidget() == tabs)
                    break;
            }
            return order;
        };
        QCOMPARE(focusOrder(), (QStringList{"lstNames", "txtDisplay", "cmdNew", "cmdEdit", "cmdDelete", "tabs"}));
        QTest::keyClick(tabs, Qt::Key_Right); // the tab row switches pages from the keyboard
        QCOMPARE(app.window->SSTab1->tabBar()->currentIndex(), 1);
        QCOMPARE(focusOrder(), (QStringList{"txtAdd", "txtAddName", "tabs"}));
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(focusOrder(), (QStringList{"txtNotes", "txtNotesName", "tabs"}));
    }

    // Ctrl+Tab and Ctrl+PageDown go to the next page, Ctrl+Shift+Tab and Ctrl+PageUp to the
    // one before, from wherever the focus is in the window, round from the last page to the
    // first; the focus stays on the row of tabs, or goes from the page left to the first
    // control of the new one.
    void pageKeysWorkFromAnywhere_data()
    {
        QTest::addColumn<int>("fromPage");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("toPage");
        QTest::addColumn<QString>("focusAfter");
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+Tab on the row of tabs") << 0 << "tabs" << int(Qt::Key_Tab) << ctrl << 1 << "tabs";
        QTest::newRow("Ctrl+Tab in the list") << 0 << "lstNames" << int(Qt::Key_Tab) << ctrl << 1 << "txtAdd";
        QTest::newRow("Ctrl+Tab on the last page") << 2 << "txtNotes" << int(Qt::Key_Tab) << ctrl << 0 << "lstNames";
        QTest::newRow("Ctrl+Shift+Tab in the list") << 0 << "lstNames" << int(Qt::Key_Tab) << ctrlShift << 2
                                                    << "txtNotes";
        QTest::newRow("Ctrl+Shift+Tab as Backtab") << 1 << "txtAdd" << int(Qt::Key_Backtab) << ctrlShift << 0
                                                   << "lstNames";
        QTest::newRow("Ctrl+PageDown in a name box") << 1 << "txtAddName" << int(Qt::Key_PageDown) << ctrl << 2
                                                     << "txtNotes";
        QTest::newRow("Ctrl+PageDown on a button") << 0 << "cmdDelete" << int(Qt::Key_PageDown) << ctrl << 1
                                                   << "txtAdd";
        QTest::newRow("Ctrl+PageUp in the notes") << 2 << "txtNotes" << int(Qt::Key_PageUp) << ctrl << 1 << "txtAdd";
        QTest::newRow("Ctrl+PageUp on the first page") << 0 << "tabs" << int(Qt::Key_PageUp) << ctrl << 2 << "tabs";
    }
    void pageKeysWorkFromAnywhere()
    {
        QFETCH(int, fromPage);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, toPage);
        QFETCH(QString, focusAfter);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        QApplication::setActiveWindow(app.window);
        QVERIFY(QTest::qWaitForWindowActive(app.window));
        app.window->lstNames->setCurrentRow(1);
        const QStringList shown = app.shownTexts();
        QTabBar *tabs = app.window->SSTab1->tabBar();
        tabs->setCurrentIndex(fromPage);
        QWidget *focused = app.window->findChild<QWidget *>(focus);
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(tabs->currentIndex(), toPage);
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
        // Switching pages changes neither the selection nor any text.
        QCOMPARE(app.selectedName(), QStringLiteral("B"));
        QCOMPARE(app.shownTexts(), shown);
    }

    // No button is the default, so Enter presses none, not even the one with the focus.
    void enterPressesNoButton_data()
    {
        QTest::addColumn<QString>("button");
        for (const char *button : {"cmdNew", "cmdEdit", "cmdDelete"})
            QTest::newRow(button) << QString::fromLatin1(button);
    }
    void enterPressesNoButton()
    {
        QFETCH(QString, button);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        QApplication::setActiveWindow(app.window);
        QVERIFY(QTest::qWaitForWindowActive(app.window));
        auto *focused = app.window->findChild<QPushButton *>(button);
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        QTest::keyClick(focused, Qt::Key_Return);
        QTest::keyClick(focused, Qt::Key_Enter);
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(window->objectName() != "frmNewName");
        QVERIFY(app.platform.shown.isEmpty()); // Delete asks first
        QCOMPARE(app.listedNames(), (QStringList{"A", "B"}));
    }

    void startWithoutFile()
    {
        MainWindowFixture app;
        app.start();
        QCOMPARE(app.listedNames(), QStringList{""});
        QCOMPARE(app.window->lstNames->currentRow(), 0);
        QCOMPARE(app.shownTexts(), QStringList(5, ""));
        QCOMPARE(app.window->SSTab1->tabBar()->currentIndex(), 0);
        QCOMPARE(app.file(), QByteArray()); // left behind, empty
        QVERIFY(app.platform.shown.isEmpty());
    }

    void startListsTheBookInItsOwnOrder()
    {
        MainWindowFixture app;
        app.start({entry("Zed"), entry("Amy"), {"Amy", "Amy address", "Amy notes", "second Amy"}, entry(""), {"Bo", "1 Main St\r\nTown", "tall", "\r\nHome Phone:\r\n555"}});
        QCOMPARE(app.listedNames(), (QStringList{"Zed", "Amy", "Amy", "", "Bo"}));
        QCOMPARE(app.selectedName(), QStringLiteral("Zed"));
        QCOMPARE(app.shownTexts(), (QStringList{"Zed phones", "Zed address", "Zed", "Zed notes", "Zed"}));

        // Equal names are told apart by position, and an empty name is an ordinary item.
        QTest::mouseClick(app.window->lstNames->viewport(), Qt::LeftButton, {},
                          app.window->lstNames->visualRect(app.window->lstNames->model()->index(2, 0)).center());
        QCOMPARE(app.window->lstNames->currentRow(), 2);
        QCOMPARE(app.window->txtDisplay->text(), QStringLiteral("second Amy"));
        app.window->lstNames->setCurrentRow(3);
        QCOMPARE(app.shownTexts(), (QStringList{" phones", " address", "", " notes", ""}));

        // Line breaks are CR LF in the book and one line break each in the box.
        app.window->lstNames->setCurrentRow(4);
        QCOMPARE(app.window->txtAdd->toPlainText(), QStringLiteral("1 Main St\nTown"));
        QCOMPARE(app.window->txtAdd->text(), QStringLiteral("1 Main St\r\nTown"));
    }

    void arrowKeysShowEachEntryInTurn()
    {
        MainWindowFixture app;
        app.start({entry("A"), entry("B"), entry("C")});
        app.window->lstNames->setFocus();
        QTest::keyClick(app.window->lstNames, Qt::Key_Down);
        QCOMPARE(app.shownTexts(), (QStringList{"B phones", "B address", "B", "B notes", "B"}));
        QTest::keyClick(app.window->lstNames, Qt::Key_Down);
        QCOMPARE(app.window->txtNotesName->text(), QStringLiteral("C"));
        QTest::keyClick(app.window->lstNames, Qt::Key_Up);
        QCOMPARE(app.window->txtNotes->text(), QStringLiteral("B notes"));
    }

    // While the book has entries, exactly one name is selected, whatever the user does.
    void theListKeepsItsSelection_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("click below the names") << "click below";
        QTest::newRow("Ctrl+click on the selected name") << "ctrl click";
        QTest::newRow("Ctrl+Space") << "ctrl space";
    }
    void theListKeepsItsSelection()
    {
        QFETCH(QString, action);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        NameList *names = app.window->lstNames;
        names->setCurrentRow(1);
        names->setFocus();
        const QRect selected = names->visualRect(names->model()->index(1, 0));
        if (action == "click below") {
            const QPoint below(selected.center().x(), selected.bottom() + selected.height());
            QVERIFY(!names->indexAt(below).isValid());
            QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, below);
        } else if (action == "ctrl click") {
            QTest::mouseClick(names->viewport(), Qt::LeftButton, Qt::ControlModifier, selected.center());
        } else {
            QTest::keyClick(names, Qt::Key_Space, Qt::ControlModifier);
        }
        QCOMPARE(names->selectionModel()->selectedIndexes(), QModelIndexList{names->model()->index(1, 0)});
        QCOMPARE(names->currentRow(), 1);
        QCOMPARE(app.shownTexts(), (QStringList{"B phones", "B address", "B", "B notes", "B"}));
    }

    // The mouse and the keyboard move the selection as ever.
    void theSelectionMoves_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("row");
        QTest::newRow("click") << "click 2" << 2;
        QTest::newRow("Ctrl+click on another name") << "ctrl click 0" << 0;
        QTest::newRow("Down") << "Down" << 2;
        QTest::newRow("Up") << "Up" << 0;
        QTest::newRow("Home") << "Home" << 0;
        QTest::newRow("End") << "End" << 24;
        QTest::newRow("PgDn") << "PageDown" << -1; // -1: a page further down, as far as the font decides
        QTest::newRow("PgUp") << "PageUp" << 0;
        QTest::newRow("first letters") << "type Na" << 3;
    }
    void theSelectionMoves()
    {
        QFETCH(QString, action);
        QFETCH(int, row);
        QVector<QVector<QByteArray>> entries{entry("A"), entry("B"), entry("C"), entry("Nat")};
        for (int i = 4; i < 25; ++i)
            entries.append(entry("Z" + QByteArray::number(i)));
        MainWindowFixture app;
        app.start(entries);
        NameList *names = app.window->lstNames;
        names->setCurrentRow(1);
        names->setFocus();
        const QStringList words = action.split(' ');
        if (words[0] == "click" || words[0] == "ctrl") {
            const QModelIndex target = names->model()->index(words.last().toInt(), 0);
            QTest::mouseClick(names->viewport(), Qt::LeftButton,
                              words[0] == "ctrl" ? Qt::ControlModifier : Qt::NoModifier,
                              names->visualRect(target).center());
        } else if (words[0] == "type") {
            QTest::keyClicks(names, words[1]);
        } else {
            const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
            QTest::keyClick(names, Qt::Key(keys.keyToValue(qPrintable("Key_" + words[0]))));
        }
        if (row < 0)
            QVERIFY(names->currentRow() > 3 && names->currentRow() < 24);
        else
            QCOMPARE(names->currentRow(), row);
        QCOMPARE(names->selectionModel()->selectedIndexes(), QModelIndexList{names->currentIndex()});
        QCOMPARE(app.window->txtAddName->text(), app.book.NameAt(names->currentRow()));
    }

    void pagesFollowTheSelectionWhicheverIsInFront()
    {
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        app.window->SSTab1->tabBar()->setCurrentIndex(2);
        app.window->lstNames->setCurrentRow(1);
        QCOMPARE(app.shownTexts(), (QStringList{"B phones", "B address", "B", "B notes", "B"}));
        app.window->SSTab1->tabBar()->setCurrentIndex(0);
        QCOMPARE(app.window->lstNames->currentRow(), 1); // switching pages changes nothing
    }

    void typingIntoTheBoxesChangesNothing()
    {
        MainWindowFixture app;
        app.start({entry("A")});
        const QStringList before = app.shownTexts();
        for (const char *name : {"txtDisplay", "txtAdd", "txtAddName", "txtNotes", "txtNotesName"}) {
            auto *box = app.window->findChild<QWidget *>(name);
            box->setFocus();
            QTest::keyClicks(box, "typed");
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClick(box, Qt::Key_Delete);
            QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
        }
        QCOMPARE(app.shownTexts(), before);
        QCOMPARE(app.book.NameAt(0), QStringLiteral("A"));
        QVERIFY(!app.book.BookChanged);

        // The text can still be selected and copied.
        app.window->txtDisplay->selectAll();
        app.window->txtDisplay->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A phones"));
    }

    // The other boxes show one only while their text is taller than they are.
    void theNotesBoxAlwaysHasAScrollBar()
    {
        MainWindowFixture app;
        app.start();
        QCOMPARE(app.window->txtNotes->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(app.window->txtDisplay->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(app.window->txtAdd->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(app.window->txtNotes->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    }
};

QTEST_MAIN(TestFrmPhoneDisplay)
#include "test_frmPhone_display.moc"
