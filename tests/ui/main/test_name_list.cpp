// The list of names as the user sees it: the selected name always in sight, each name on
// one row of one height.

#include "MainWindowFixture.h"

#include "ui/editor/frmNewName.h"

namespace {

QVector<QVector<QByteArray>> bookOf(int entries)
{
    QVector<QVector<QByteArray>> book;
    book.reserve(entries);
    for (int i = 0; i < entries; ++i)
        book.append({QByteArray::number(100000 + i), "", "", ""});
    return book;
}

// Whether the selected row lies wholly inside the part of the list the user sees.
bool selectedRowInSight(NameList *list)
{
    const QRect row = list->visualRect(list->currentIndex());
    return list->currentRow() >= 0 && list->viewport()->rect().contains(row);
}

frmNewName *openEditor()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *editor = qobject_cast<frmNewName *>(window); editor && editor->isVisible())
            return editor;
    return nullptr;
}

} // namespace

class TestNameList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    void theSelectedNameIsAlwaysInSight_data()
    {
        QTest::addColumn<int>("entries");
        for (int entries : {999, 1000, 1001, MaxEntries - 1})
            QTest::addRow("%d entries", entries) << entries;
    }
    void theSelectedNameIsAlwaysInSight()
    {
        QFETCH(int, entries);
        MainWindowFixture app;
        app.start(bookOf(entries));
        NameList *list = app.window->lstNames;
        QCOMPARE(list->count(), entries);
        QVERIFY(selectedRowInSight(list)); // start

        // The editor's Save appends the entry at the very end and selects it.
        app.trigger("mnuFileNew");
        openEditor()->txtName->setText("000 first by name");
        openEditor()->Save();
        QCoreApplication::processEvents();
        QCOMPARE(list->currentRow(), entries);
        QVERIFY(selectedRowInSight(list));

        // Delete selects the entry before the deleted one, far down the list.
        list->setCurrentRow(entries - 5);
        list->scrollToTop();
        app.platform.answers = {MessageAnswer::Ok};
        app.trigger("mnuFileDelete");
        QCoreApplication::processEvents();
        QCOMPARE(app.selectedName(), QString::number(100000 + entries - 6));
        QVERIFY(selectedRowInSight(list));

        // Sort selects the first name, wherever the list stood.
        list->scrollToBottom();
        app.trigger("mnuFileSort");
        QCoreApplication::processEvents();
        QCOMPARE(app.selectedName(), QStringLiteral("000 first by name"));
        QVERIFY(selectedRowInSight(list));
    }

    // A name is shown on one row, and every row has one height, whatever the names hold.
    void everyNameIsOneRowOfOneHeight_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Ann Lee" << "Ann Lee";
        QTest::newRow("LF") << "Ann\nLee" << "Ann Lee";
        QTest::newRow("CR LF") << "Ann\r\nLee\r\n" << "Ann Lee";
        QTest::newRow("Thai") << QStringLiteral("\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22") << QStringLiteral("\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22");
        QTest::newRow("Devanagari") << QStringLiteral("\u0939\u093F\u0928\u094D\u0926\u0940") << QStringLiteral("\u0939\u093F\u0928\u094D\u0926\u0940");
        QTest::newRow("emoji") << QStringLiteral("Ann \U0001F600") << QStringLiteral("Ann \U0001F600");
    }
    void everyNameIsOneRowOfOneHeight()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, shown);
        MainWindowFixture plain;
        plain.start({entry("A"), entry("B")});
        const int rowHeight = plain.window->lstNames->visualRect(plain.window->lstNames->model()->index(0, 0)).height();

        // The name comes first in the list: the first row's size is every row's.
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        app.book.AppendEntry({firstName, "", "", ""});
        app.platform.answers = {MessageAnswer::Ok, MessageAnswer::Ok};
        app.window->lstNames->setCurrentRow(0);
        app.trigger("mnuFileDelete");
        app.trigger("mnuFileDelete");
        NameList *list = app.window->lstNames;
        QCOMPARE(list->itemText(0), shown);
        QCOMPARE(app.book.NameAt(0), firstName); // the book keeps the name as it is
        for (int row = 0; row < list->count(); ++row)
            QCOMPARE(list->visualRect(list->model()->index(row, 0)).height(), rowHeight);
    }
};

QTEST_MAIN(TestNameList)
#include "test_name_list.moc"
