#include "app/HelpViewerWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

class TestHelpViewerWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsTheProgramsHelpFileAndSearchesIt()
    {
        HelpViewerWindow viewer(QStringLiteral(HELP_FILE));
        const QString text = viewer.page->toPlainText();
        QVERIFY(text.contains("PhoneBook.dat"));
        QVERIFY(text.contains("Save Changes?"));
        QVERIFY(viewer.page->isReadOnly());
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Help - Tavorine.hlp"));

        viewer.search->setText("templates");
        QVERIFY(viewer.findNext());
        QCOMPARE(viewer.page->textCursor().selectedText(), QStringLiteral("templates"));
        viewer.search->setText("no such words anywhere");
        QVERIFY(!viewer.findNext());
        QCOMPARE(viewer.status->text(), QStringLiteral("Not found"));
    }

    void saysClearlyWhenTheFileCannotBeRead()
    {
        QTemporaryDir directory;
        const QString missing = directory.filePath("Tavorine.hlp");
        HelpViewerWindow viewer(missing);
        QVERIFY(viewer.page->toPlainText().startsWith(QStringLiteral("The help file \"%1\" cannot be opened").arg(missing)));
        QVERIFY(!viewer.search->isEnabled());
    }
};

QTEST_MAIN(TestHelpViewerWindow)
#include "test_help_viewer_window.moc"
