// File > Print in the main window: the choice of what to print, and the print preview that
// shows it, as a user sees them.

#include "MainWindowFixture.h"

#include "ui/main/PrintChoiceDialog.h"
#include "ui/print/PrintedBook.h"

#include <QPdfWriter>
#include <QPrinter>

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QTimer>

namespace {

// Runs `answer` on the next modal box as soon as it is open.
template <typename Box>
void whenOpen(const std::function<void(Box *)> &answer)
{
    // The zero-delay timer runs only once the event loop turns, which happens when the caller's
    // action opens a modal box and enters its own loop; it then polls every 10 ms, up to 1000
    // times (about ten seconds), before the test is aborted.
    QTimer::singleShot(0, [answer] {
        for (int tries = 0; tries < 1000; ++tries) {
            // qobject_cast gives null for a modal widget of any other type, so such a box keeps
            // the loop waiting.
            if (auto *box = qobject_cast<Box *>(QApplication::activeModalWidget())) {
                answer(box);
                return;
            }
            QTest::qWait(10);
        }
        qFatal("the box did not open");
    });
}

} // namespace

class TestFrmPhonePrint : public QObject
{
    Q_OBJECT

private slots:
    void previewShowsTheChoice_data()
    {
        QTest::addColumn<bool>("phoneList");
        QTest::newRow("the phone list") << true;
        QTest::newRow("the selected entry") << false;
    }

    void previewShowsTheChoice()
    {
        QFETCH(bool, phoneList);
        QVector<QVector<QByteArray>> entries;
        for (int i = 0; i < 120; ++i)
            entries.append({"Name " + QByteArray::number(i), "", "", "555 " + QByteArray::number(1000 + i)});
        MainWindowFixture app;
        app.start(entries);
        app.window->lstNames->setCurrentRow(7);

        QString offered;
        int previewPages = -1;
        int pages = -2;
        QString previewTitle;
        // The answer to the choice box sets up the answer to the preview before accepting, so that
        // second poller is already queued when accepting opens the preview.
        whenOpen<PrintChoiceDialog>([&](PrintChoiceDialog *choice) {
            offered = choice->optPhoneList->text() + " | " + choice->optSelectedEntry->text();
            (phoneList ? choice->optPhoneList : choice->optSelectedEntry)->setChecked(true);
            whenOpen<QPrintPreviewDialog>([&](QPrintPreviewDialog *preview) {
                auto *pagesShown = preview->findChild<QPrintPreviewWidget *>();
                QTRY_VERIFY(pagesShown && pagesShown->pageCount() > 0);
                previewPages = pagesShown->pageCount();
                // The same printout on the same paper, as a PDF.
                QTemporaryDir folder;
                QPdfWriter pdf(folder.filePath("same.pdf"));
                // The PDF takes the preview printer's layout and resolution, so its page count can
                // be compared with the preview's.
                pdf.setPageLayout(preview->printer()->pageLayout());
                pdf.setResolution(preview->printer()->resolution());
                // The page count comes from printing the same choice a second time, on its own; it
                // must equal the count the preview shows.
                pages = phoneList ? PrintPhoneList(app.book, pdf, QDate::currentDate())
                                  : PrintEntry(app.book.EntryAt(7), pdf, QDate::currentDate());
                previewTitle = preview->windowTitle();
                // Rejecting the preview ends its modal loop, which lets the trigger below return.
                preview->reject();
            });
            choice->accept();
        });
        app.trigger("mnuFilePrint");
        QCOMPARE(offered, QStringLiteral("The phone &list (120 entries) | The &selected entry: Name 7"));
        QCOMPARE(previewPages, pages);
        QVERIFY(phoneList ? pages > 1 : pages == 1); // 120 entries take more than a page
        QCOMPARE(previewTitle, phoneList ? QStringLiteral("Print Preview - Phone List") : QStringLiteral("Print Preview - Name 7"));
        QCOMPARE(app.selectedName(), QStringLiteral("Name 7"));
        QVERIFY(!app.book.BookChanged);
    }

    void cancelPrintsNothing()
    {
        MainWindowFixture app;
        app.start({entry("Ann")});
        bool previewOpened = false;
        whenOpen<PrintChoiceDialog>([&](PrintChoiceDialog *choice) {
            // The check runs 200 ms after the reject; any modal widget still open at that point
            // counts as a preview.
            QTimer::singleShot(200, [&] { previewOpened = QApplication::activeModalWidget() != nullptr; });
            choice->reject();
        });
        app.trigger("mnuFilePrint");
        // Waiting 300 ms lets the 200 ms check fire while previewOpened, which it captures by
        // reference, is still alive.
        QTest::qWait(300);
        QVERIFY(!previewOpened);
    }
};

QTEST_MAIN(TestFrmPhonePrint)
#include "test_frmPhone_print.moc"
