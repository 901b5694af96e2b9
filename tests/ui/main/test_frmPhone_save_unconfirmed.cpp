// Saving from the main window when the system cannot confirm that a save reached the disk:
// the new book is in place, but syncing its folder failed.

#include "FaultySystemCalls.h"
#include "MainWindowFixture.h"

#include "platform/SystemError.h"

class TestFrmPhoneSaveUnconfirmed : public QObject
{
    Q_OBJECT

private slots:
    void aSaveTheSystemCannotConfirmIsStillASave_data()
    {
        QTest::addColumn<bool>("fromClosePrompt");
        QTest::newRow("File > Save") << false;
        QTest::newRow("close prompt, Yes") << true;
    }
    void aSaveTheSystemCannotConfirmIsStillASave()
    {
        QFETCH(bool, fromClosePrompt);
        MainWindowFixture app;
        app.start({entry("A"), entry("B")});
        // Ok confirms the Delete, which removes A, as the final file check shows. Yes answers the
        // close prompt and goes unused on File > Save.
        app.platform.answers = {MessageAnswer::Ok, MessageAnswer::Yes};
        app.trigger("mnuFileDelete");
        {
            // The injected failure lasts only for this block. Syncing the folder fails with EIO
            // after the new book is already in place.
            FaultySystemCalls system;
            system.failures[SaveStep::SyncDirectory] = EIO;
            if (fromClosePrompt)
                app.close();
            else
                app.trigger("mnuFileSave");
        }
        const ShownMessage &report = app.platform.shown.last();
        QCOMPARE(report.text, QStringLiteral("The phone book was saved to \"%1\", but the system could not confirm "
                                             "that it reached the disk: %2.")
                                  .arg(QDir::toNativeSeparators(bookPath(app.platform.directory.path())), SystemErrorText(EIO)));
        QCOMPARE(report.buttons, MessageButtons::Ok);
        // Despite the warning the save counts: no edit stays pending, and the close path still
        // closes the window.
        QVERIFY(!app.book.BookChanged);
        QCOMPARE(app.file(), bookFileBytes({entry("B")}));
        QCOMPARE(app.window.isNull(), fromClosePrompt);
    }
};

QTEST_MAIN(TestFrmPhoneSaveUnconfirmed)
#include "test_frmPhone_save_unconfirmed.moc"
