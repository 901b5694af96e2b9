/*
 * Drives the about box opened by the main window's mnuHelpAbout command and checks its layout,
 * fonts, keys, that only one box is open at a time, and that it keeps the run going after the main
 * window closes. The helpers find boxes by scanning top-level widgets, and showAbout returns a box
 * only when exactly one is open and active. Each test builds its own MainWindowFixture; cleanup
 * deletes any box left open.
 */
#include "MainWindowFixture.h"

#include "ui/Twips.h"
#include "ui/about/frmSplashPhoneBook.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

QList<frmSplashPhoneBook *> openAboutBoxes()
{
    // Boxes closed with deleteLater stay top-level widgets until this flush, so without it a
    // just-closed box would still be returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<frmSplashPhoneBook *> boxes;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<frmSplashPhoneBook *>(window))
            boxes.append(box);
    return boxes;
}

frmSplashPhoneBook *showAbout(MainWindowFixture &app)
{
    app.trigger("mnuHelpAbout");
    const auto boxes = openAboutBoxes();
    // None and more than one both give null, so callers' QVERIFY(box) also catches a duplicate
    // box.
    if (boxes.size() != 1)
        return nullptr;
    QApplication::setActiveWindow(boxes[0]);
    return QTest::qWaitForWindowActive(boxes[0]) ? boxes[0] : nullptr;
}

} // namespace

class TestFrmSplashPhoneBook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutes(); }
    void cleanup()
    {
        // The box has no parent widget, so it is deleted here to keep one test's box out of the
        // next test's openAboutBoxes().
        qDeleteAll(openAboutBoxes());
    }

    void looksAsDesigned()
    {
        MainWindowFixture app;
        app.start();
        frmSplashPhoneBook *box = showAbout(app);
        QVERIFY(box);
        QCOMPARE(box->size(), QSize(612, 291));
        QCOMPARE(box->minimumSize(), box->maximumSize()); // cannot be resized
        QVERIFY(box->windowFlags().testFlag(Qt::Tool));    // no taskbar button
        QVERIFY(!box->windowFlags().testFlag(Qt::WindowTitleHint));
        QVERIFY(!box->parentWidget());
        QCOMPARE(box->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(box->windowTitle(), QString());

        // Maps each control into box coordinates, so controls inside Frame1 include the frame's
        // offset; a missing control gives an empty rect and fails the compare.
        const auto placeOf = [box](const char *name) {
            auto *control = box->findChild<QWidget *>(name);
            return control ? QRect(control->mapTo(box, QPoint(0, 0)), control->size()) : QRect();
        };
        QCOMPARE(placeOf("Frame1"), Twips::rect(150, 120, 8865, 4035));
        // Offsets inside the frame add its 150, 120 origin; Image1 starts 600 twips above the
        // frame's top, so its top lies above the box's upper edge.
        QCOMPARE(placeOf("Image1"), Twips::rect(150, 120 - 600, 5430, 5580));
        QCOMPARE(placeOf("cmdOk"), Twips::rect(150 + 6480, 120 + 2640, 975, 375));
        // Labels are sized by their captions, so only their corners come from the design.
        QCOMPARE(placeOf("lblProductName").topLeft(), Twips::rect(150 + 4920, 120 + 240, 0, 0).topLeft());
        QCOMPARE(placeOf("lblVersion").topLeft(), Twips::rect(150 + 5640, 120 + 960, 0, 0).topLeft());

        auto *product = box->findChild<QLabel *>("lblProductName");
        QCOMPARE(product->text(), QStringLiteral("Tavorine"));
        QCOMPARE(product->font().family(), QStringLiteral("Arial"));
        QCOMPARE(product->font().pointSizeF(), 32.25);
        QCOMPARE(product->font().weight(), QFont::Bold);
        auto *version = box->findChild<QLabel *>("lblVersion");
        QCOMPARE(version->text(), QStringLiteral("Version  2.0"));
        QCOMPARE(version->font().pointSizeF(), 13.5);
        for (const QLabel *label : {product, version}) // as large as their captions
            QCOMPARE(label->size(), QFontMetrics(label->font()).size(0, label->text()));
        QCOMPARE(box->cmdOk->text(), QStringLiteral("&Ok"));

        // The product label lies on top of the picture where they overlap.
        QWidget *frame = box->findChild<QWidget *>("Frame1");
        // Two pixels in from the label's corner lies inside both label and picture; childAt
        // returns the topmost child there.
        QCOMPARE(frame->childAt(product->geometry().topLeft() + QPoint(2, 2)), product);
    }

    void okIsTheOnlyControlThatTakesTheFocus()
    {
        MainWindowFixture app;
        app.start();
        frmSplashPhoneBook *box = showAbout(app);
        QCOMPARE(QApplication::focusWidget(), box->cmdOk);
        QTest::keyClick(box->cmdOk, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box->cmdOk);
        QTest::keyClick(box->cmdOk, Qt::Key_Escape); // does nothing
        QCOMPARE(openAboutBoxes().size(), 1);
    }

    void keysThatPressOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier);
    }
    void keysThatPressOk()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MainWindowFixture app;
        app.start();
        frmSplashPhoneBook *box = showAbout(app);
        QTest::keyClick(box->cmdOk, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Polls, since the box may go only after further events are handled.
        QTRY_VERIFY(openAboutBoxes().isEmpty());
    }

    void oneBoxAtATimeAndAFreshOneAfterOk()
    {
        MainWindowFixture app;
        app.start();
        frmSplashPhoneBook *box = showAbout(app);
        box->move(10, 10);
        // A second About while one is open must neither add a box nor move the open one.
        app.trigger("mnuHelpAbout");
        QCOMPARE(openAboutBoxes(), QList<frmSplashPhoneBook *>{box});
        QCOMPARE(box->pos(), QPoint(10, 10));

        QTest::mouseClick(box->cmdOk, Qt::LeftButton);
        QVERIFY(openAboutBoxes().isEmpty());
        frmSplashPhoneBook *fresh = showAbout(app);
        QVERIFY(fresh);
        const QPoint offCentre =
            fresh->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // Allows up to 4 pixels of difference from the centre of the primary screen's available
        // area.
        QVERIFY(offCentre.manhattanLength() <= 4);
    }

    void theRunOutlivesTheMainWindowWhileTheBoxIsOpen()
    {
        MainWindowFixture app;
        app.start();
        frmSplashPhoneBook *box = showAbout(app);
        QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
        int boxesAfterMainClosed = -1;
        int endsBeforeOk = -1;
        // The run's end is only announced from inside the event loop, so drive it from there.
        QTimer::singleShot(0, this, [&] {
            app.close();
            boxesAfterMainClosed = int(openAboutBoxes().size());
            endsBeforeOk = int(lastWindowClosed.count());
            QTest::mouseClick(box->cmdOk, Qt::LeftButton);
        });
        // Ends the run after 5 seconds if it never ends by itself, so a failure cannot hang the
        // test.
        QTimer::singleShot(5000, qApp, &QCoreApplication::quit);
        // Forced on for this run and restored afterwards, so later tests see the previous setting.
        const bool quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(true);
        QApplication::exec();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
        QVERIFY(!app.window);
        QCOMPARE(boxesAfterMainClosed, 1); // the box stays
        QCOMPARE(endsBeforeOk, 0);
        QCOMPARE(lastWindowClosed.count(), 1); // and the run ends with it
    }
};

QTEST_MAIN(TestFrmSplashPhoneBook)
#include "test_frmSplashPhoneBook.moc"
