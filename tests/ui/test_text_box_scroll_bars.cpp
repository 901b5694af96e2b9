// No line of a multi-line box hides below its edge without a sign: the editor's three boxes
// and the main window's pages, at the design's fonts, with the templates, with a text that
// fits and with one that does not.

#include "MainWindowFixture.h"

#include "ui/editor/frmNewName.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>

namespace {

frmNewName *openEditor()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *editor = qobject_cast<frmNewName *>(window); editor && editor->isVisible())
            return editor;
    return nullptr;
}

QString lines(int count)
{
    QStringList texts;
    for (int line = 1; line <= count; ++line)
        texts.append(QStringLiteral("Line %1").arg(line));
    return texts.join(QStringLiteral("\r\n"));
}

// Whether the line at block lies whole inside the box's visible area.
bool inView(const MultiLineTextBox *box, const QTextBlock &block)
{
    const QRect line = box->cursorRect(QTextCursor(block));
    return line.top() >= 0 && line.bottom() < box->viewport()->height();
}

bool everyLineInView(const MultiLineTextBox *box)
{
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        if (!inView(box, block))
            return false;
    return true;
}

} // namespace

class TestTextBoxScrollBars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    void aLineBelowTheEdgeShowsAScrollBar_data()
    {
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<int>("page"); // of the main window
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text"); // "template": the one the editor starts with
        QTest::addColumn<bool>("alwaysBar"); // designed with a vertical scroll bar
        const QString fits = QStringLiteral("\r\nHome Phone: 555-0100\r\n");
        const QString tall = lines(40);
        struct Box
        {
            const char *where;
            bool inEditor;
            int page;
            const char *name;
            bool alwaysBar;
        };
        const Box boxes[] = {
            {"editor", true, 0, "txtDisplay", false}, {"editor", true, 0, "txtAdd", false},
            {"editor", true, 0, "txtNotes", true},    {"main window", false, 0, "txtDisplay", false},
            {"main window", false, 1, "txtAdd", false}, {"main window", false, 2, "txtNotes", true},
        };
        for (const Box &box : boxes) {
            for (const auto &[kind, text] : {std::pair<const char *, QString>{"template", "template"},
                                             {"a text that fits", fits},
                                             {"a text taller than the box", tall}})
                QTest::addRow("%s %s, %s", box.where, box.name, kind)
                    << box.inEditor << box.page << QString::fromLatin1(box.name) << text << box.alwaysBar;
        }
    }
    void aLineBelowTheEdgeShowsAScrollBar()
    {
        QFETCH(bool, inEditor);
        QFETCH(int, page);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, alwaysBar);
        MainWindowFixture app;
        app.start({entry("A")});
        app.trigger("mnuFileNew");
        frmNewName *editor = openEditor();
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QWidget *window = editor;
        if (!inEditor) {
            // The templates reach the main window as a user puts them there: New, then Save.
            QTest::mouseClick(editor->cmdSave, Qt::LeftButton);
            app.window->SSTab1->tabBar()->setCurrentIndex(page);
            window = app.window;
        }
        auto *shown = window->findChild<MultiLineTextBox *>(box);
        QVERIFY(shown);
        const QSize designSize = shown->size();
        if (text != "template")
            shown->setText(text);
        QCoreApplication::processEvents();
        QScrollBar *bar = shown->verticalScrollBar();
        bar->setValue(0);
        const bool taller = !everyLineInView(shown);
        if (text != "template")
            QCOMPARE(taller, text.size() > 100);
        QCOMPARE(bar->isVisible(), taller || alwaysBar);
        QCOMPARE(shown->size(), designSize);
        // The bar brings every line into view, the last one included.
        for (QTextBlock block = shown->document()->begin(); block.isValid(); block = block.next()) {
            bar->setValue(std::min(block.blockNumber(), bar->maximum()));
            QVERIFY2(inView(shown, block), qPrintable(QStringLiteral("line %1 \"%2\" stays out of view")
                                                          .arg(block.blockNumber() + 1)
                                                          .arg(block.text())));
        }
        if (inEditor)
            editor->Cancel();
    }
};

QTEST_MAIN(TestTextBoxScrollBars)
#include "test_text_box_scroll_bars.moc"
