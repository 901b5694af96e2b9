// Drives the real message box with keys, as a user would.

#include "platform/Platform.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestMessageDialog : public QObject
{
    Q_OBJECT

    // Shows a box and, once it is up, lets inspect look at it and press a key.
    MessageAnswer showAndPress(const QString &title, MessageButtons buttons, int key,
                               const std::function<void(QWidget *)> &inspect = {})
    {
        // The zero-delay timer is queued before ShowMessage enters its modal loop, so it runs
        // inside that loop once the box is active.
        QTimer::singleShot(0, this, [=] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            if (inspect)
                inspect(box);
            // The key goes to the focused widget, usually a button, so Return and Escape are
            // handled as a user's keys would be.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key(key));
        });
        Platform platform;
        // The text is fixed; only the title and buttons vary between tests.
        return platform.ShowMessage(nullptr, QStringLiteral("Save Changes?"), title, buttons);
    }

    static QStringList buttonTexts(QWidget *box)
    {
        QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
        // Sorted by x so the list reads left to right as on screen.
        std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
        QStringList texts;
        for (QPushButton *button : buttons)
            texts.append(button->text() + (button->isDefault() ? "*" : ""));
        return texts;
    }

private slots:
    void yesNoCancelBox()
    {
        const MessageAnswer answer = showAndPress("Exit", MessageButtons::YesNoCancel, Qt::Key_Escape, [](QWidget *box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("Exit"));
            QCOMPARE(box->findChild<QLabel *>("text")->text(), QStringLiteral("Save Changes?"));
            // Yes is the default, and Escape gives Cancel even though Cancel is not the default.
            QCOMPARE(buttonTexts(box), (QStringList{"&Yes*", "&No", "Cancel"}));
            QVERIFY(box->isModal());
        });
        QCOMPARE(answer, MessageAnswer::Cancel);
    }

    // In every row, Return picks the first button, which is the default.
    void enterPressesTheFirstButton_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("OK") << MessageButtons::Ok << MessageAnswer::Ok;
        QTest::newRow("OK, Cancel") << MessageButtons::OkCancel << MessageAnswer::Ok;
        QTest::newRow("Yes, No") << MessageButtons::YesNo << MessageAnswer::Yes;
        QTest::newRow("Yes, No, Cancel") << MessageButtons::YesNoCancel << MessageAnswer::Yes;
    }
    void enterPressesTheFirstButton()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(MessageAnswer, answer);
        QCOMPARE(showAndPress("t", buttons, Qt::Key_Return), answer);
    }

    void escapeAnswers_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<MessageAnswer>("answer");
        // With OK as the only button, Escape still answers OK.
        QTest::newRow("OK") << MessageButtons::Ok << MessageAnswer::Ok;
        QTest::newRow("OK, Cancel") << MessageButtons::OkCancel << MessageAnswer::Cancel;
        QTest::newRow("Yes, No") << MessageButtons::YesNo << MessageAnswer::No;
    }
    void escapeAnswers()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(MessageAnswer, answer);
        QCOMPARE(showAndPress("t", buttons, Qt::Key_Escape), answer);
    }

    // An empty title must be replaced by the application title rather than leaving the bar blank.
    void untitledBoxBearsTheApplicationTitle()
    {
        showAndPress("", MessageButtons::Ok, Qt::Key_Return, [](QWidget *box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("Tavorine"));
            QCOMPARE(buttonTexts(box), QStringList{"OK*"});
        });
    }

    void closeBoxAnswersCancel()
    {
        // Closing the box from its window frame, with no button pressed, must count as Cancel.
        QTimer::singleShot(0, this, [] { QApplication::activeModalWidget()->close(); });
        Platform platform;
        QCOMPARE(platform.ShowMessage(nullptr, "Are You Sure?", "Delete All Information", MessageButtons::OkCancel),
                 MessageAnswer::Cancel);
    }
};

// A full application object is needed to show real dialogs.
QTEST_MAIN(TestMessageDialog)
#include "test_message_dialog.moc"
