// File > Find and F3 in the main window, driven through the Find box as a user drives it.

#include "MainWindowFixture.h"

#include "ui/main/FindDialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QVector<QVector<QByteArray>> Book = {
    // name, address, notes, phones
    {"Adams, Ann", "1 Elm St\r\nSpringfield", "Met at the caf\xe9", "Home 555 0100"},
    {"M\xfcller, J\xfcrgen", "Hauptstra\xdf" "e 5\r\nZ\xfcrich", "", "Work (555) 0142\r\nFax 555-0199"},
    {"Brown, Bob", "22 Oak Ave", "Likes Adams' garden", "+1 555 0142"},
};

FindDialog *findBox(MainWindowFixture &app)
{
    return app.window->findChild<FindDialog *>();
}

void findNext(MainWindowFixture &app, const QString &text)
{
    if (!findBox(app) || !findBox(app)->isVisible())
        app.trigger("mnuFileFind");
    FindDialog *box = findBox(app);
    QVERIFY(box && box->isVisible());
    box->txtFindWhat->setText(text);
    QTest::mouseClick(box->cmdFindNext, Qt::LeftButton);
}

// The text selected where the match is shown: the box on the page in front, or the name
// in the list when the first page is in front and the name matched.
QString selectedText(MainWindowFixture &app)
{
    switch (app.window->SSTab1->tabBar()->currentIndex()) {
    case 0:
        return app.window->txtDisplay->textCursor().selectedText();
    case 1:
        return app.window->txtAdd->textCursor().hasSelection() ? app.window->txtAdd->textCursor().selectedText()
                                                                : app.window->txtAddName->selectedText();
    default:
        return app.window->txtNotes->textCursor().hasSelection() ? app.window->txtNotes->textCursor().selectedText()
                                                                  : app.window->txtNotesName->selectedText();
    }
}

} // namespace

class TestFrmPhoneFind : public QObject
{
    Q_OBJECT

private slots:
    void findShowsTheMatch_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("startPage");
        QTest::addColumn<QString>("name");     // of the entry selected
        QTest::addColumn<int>("page");         // in front afterwards
        QTest::addColumn<QString>("selected"); // in the box that shows the match

        QTest::newRow("a name, first page") << "brown" << 0 << "Brown, Bob" << 0 << "";
        QTest::newRow("a name, on the address page") << "bob" << 1 << "Brown, Bob" << 1 << "Bob";
        QTest::newRow("a number without separators") << "5550142" << 0 << "M\u00fcller, J\u00fcrgen" << 0 << "555) 0142";
        QTest::newRow("a street, spelled plainly") << "strasse" << 0 << "M\u00fcller, J\u00fcrgen" << 1 << "stra\u00dfe";
        QTest::newRow("the second line of an address") << "zurich" << 2 << "M\u00fcller, J\u00fcrgen" << 1 << "Z\u00fcrich";
        QTest::newRow("notes, wrapping round to the first entry") << "CAFE" << 0 << "Adams, Ann" << 2 << "caf\u00e9";
    }

    void findShowsTheMatch()
    {
        QFETCH(QString, what);
        QFETCH(int, startPage);
        QFETCH(QString, name);
        QFETCH(int, page);
        QFETCH(QString, selected);

        MainWindowFixture app;
        app.start(Book);
        app.window->SSTab1->tabBar()->setCurrentIndex(startPage);
        findNext(app, what);
        QTRY_COMPARE(app.selectedName(), name);
        QCOMPARE(app.shownTexts().at(2), name); // the pages show the entry found
        QCOMPARE(app.window->SSTab1->tabBar()->currentIndex(), page);
        QCOMPARE(selectedText(app), selected);
        QVERIFY(app.platform.shown.isEmpty());
        QVERIFY(!app.book.BookChanged);
    }

    // From the entry after the selected one, round the end, in either direction; F3 goes on.
    void findNextGoesOnRound()
    {
        MainWindowFixture app;
        app.start(Book);
        findNext(app, QStringLiteral("adams"));
        QTRY_COMPARE(app.selectedName(), QStringLiteral("Brown, Bob")); // in the notes
        QTest::keyClick(app.window, Qt::Key_F3);
        QTRY_COMPARE(app.selectedName(), QStringLiteral("Adams, Ann"));
        QTest::keyClick(app.window, Qt::Key_F3);
        QTRY_COMPARE(app.selectedName(), QStringLiteral("Brown, Bob"));

        findBox(app)->optUp->setChecked(true);
        QTest::keyClick(app.window, Qt::Key_F3);
        QTRY_COMPARE(app.selectedName(), QStringLiteral("Adams, Ann"));
        QTest::keyClick(app.window, Qt::Key_F3);
        QTRY_COMPARE(app.selectedName(), QStringLiteral("Brown, Bob"));
    }

    void matchCaseAndNothingFound()
    {
        MainWindowFixture app;
        app.start(Book);
        app.trigger("mnuFileFind");
        findBox(app)->chkMatchCase->setChecked(true);
        findNext(app, QStringLiteral("ADAMS"));
        QTRY_COMPARE(app.platform.shown.size(), 1);
        QCOMPARE(app.platform.shown.first().text, QStringLiteral("Cannot find \"ADAMS\""));
        QCOMPARE(app.selectedName(), QStringLiteral("Adams, Ann")); // nothing moved
        QCOMPARE(app.window->SSTab1->tabBar()->currentIndex(), 0);
    }

    // Enter is Find Next, Esc closes the box, which keeps its text for F3 and the next time.
    void keysOfTheFindBox()
    {
        MainWindowFixture app;
        app.start(Book);
        QTest::keySequence(app.window, QKeySequence(Qt::CTRL | Qt::Key_F));
        FindDialog *box = findBox(app);
        QVERIFY(box && box->isVisible());
        QVERIFY(!box->cmdFindNext->isEnabled()); // nothing to find yet
        QTest::keyClicks(box->txtFindWhat, QStringLiteral("oak"));
        QVERIFY(box->cmdFindNext->isEnabled());
        QTest::keyClick(box->txtFindWhat, Qt::Key_Return);
        QTRY_COMPARE(app.selectedName(), QStringLiteral("Brown, Bob"));
        QTest::keyClick(box->txtFindWhat, Qt::Key_Escape);
        QVERIFY(!box->isVisible());

        app.window->lstNames->setCurrentRow(0);
        QTest::keyClick(app.window, Qt::Key_F3);
        QTRY_COMPARE(app.selectedName(), QStringLiteral("Brown, Bob"));
        app.trigger("mnuFileFind");
        QCOMPARE(box->txtFindWhat->text(), QStringLiteral("oak"));
        QCOMPARE(box->txtFindWhat->selectedText(), QStringLiteral("oak")); // to be typed over
    }

    // F3 before anything was looked for opens the Find box.
    void f3FirstAsksWhatToFind()
    {
        MainWindowFixture app;
        app.start(Book);
        QTest::keyClick(app.window, Qt::Key_F3);
        QVERIFY(findBox(app) && findBox(app)->isVisible());
        QCOMPARE(app.selectedName(), QStringLiteral("Adams, Ann"));
    }

    // The list takes the user's keys while a long search goes on; the search then ends on
    // the entry it finds.
    void aLongSearchLeavesTheWindowAnswering()
    {
        QVector<QVector<QByteArray>> many(MaxEntries, entry("Someone"));
        many.last() = {"The one", "", "", "555 0199"};
        MainWindowFixture app;
        app.start(many);
        findNext(app, QStringLiteral("5550199"));
        QVERIFY(app.selectedName() == QStringLiteral("Someone")); // not found at once: the search gives way
        QTRY_COMPARE(app.selectedName(), QStringLiteral("The one"));
    }
};

QTEST_MAIN(TestFrmPhoneFind)
#include "test_frmPhone_find.moc"
