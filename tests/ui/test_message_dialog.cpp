// Drives the real message box with keys, as a user would.

#include "ui/Platform.h"

#include <QAccessible>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestMessageDialog : public QObject
{
    Q_OBJECT

    // Shows a box and, once it is up, lets inspect look at it and press a key.
    MessageAnswer showAndPress(const QString &title, MessageButtons buttons, int key,
                               const std::function<void(QWidget *)> &inspect = {},
                               MessageDefault defaultButton = MessageDefault::First)
    {
        QTimer::singleShot(0, this, [=] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            if (inspect)
                inspect(box);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key(key));
        });
        Platform platform;
        return platform.ShowMessage(nullptr, QStringLiteral("Save Changes?"), title, buttons, defaultButton);
    }

    static QStringList buttonTexts(QWidget *box)
    {
        QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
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
            // A screen reader announces an alert's text as soon as the box opens.
            QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(box);
            QCOMPARE(alert->role(), QAccessible::AlertMessage);
            QCOMPARE(alert->text(QAccessible::Value), QStringLiteral("Save Changes?"));
            QCOMPARE(buttonTexts(box), (QStringList{"&Yes*", "&No", "Cancel"}));
            for (QPushButton *button : box->findChildren<QPushButton *>()) // each caption in full
                QCOMPARE_GE(button->width(), button->sizeHint().width());
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        });
        QCOMPARE(answer, MessageAnswer::Cancel);
    }

    // Enter presses the first button; Esc answers Cancel, or No, or OK when that is all.
    void keyAnswers_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("OK, Enter") << MessageButtons::Ok << int(Qt::Key_Return) << MessageAnswer::Ok;
        QTest::newRow("OK, Esc") << MessageButtons::Ok << int(Qt::Key_Escape) << MessageAnswer::Ok;
        QTest::newRow("OK Cancel, Enter") << MessageButtons::OkCancel << int(Qt::Key_Return) << MessageAnswer::Ok;
        QTest::newRow("OK Cancel, Esc") << MessageButtons::OkCancel << int(Qt::Key_Escape) << MessageAnswer::Cancel;
        QTest::newRow("Yes No, Enter") << MessageButtons::YesNo << int(Qt::Key_Return) << MessageAnswer::Yes;
        QTest::newRow("Yes No, Esc") << MessageButtons::YesNo << int(Qt::Key_Escape) << MessageAnswer::No;
        QTest::newRow("Yes No Cancel, Enter") << MessageButtons::YesNoCancel << int(Qt::Key_Return) << MessageAnswer::Yes;
    }
    void keyAnswers()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(int, key);
        QFETCH(MessageAnswer, answer);
        QCOMPARE(showAndPress("t", buttons, key), answer);
    }

    // A question whose Yes throws work away defaults to No: Enter answers No, and the
    // keyboard focus, which a screen reader follows, starts on it.
    void aQuestionCanDefaultToBackingOut_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("Yes No") << MessageButtons::YesNo << QStringList{"&Yes", "&No*"} << MessageAnswer::No;
        QTest::newRow("Yes No Cancel") << MessageButtons::YesNoCancel << QStringList{"&Yes", "&No", "Cancel*"}
                                       << MessageAnswer::Cancel;
    }
    void aQuestionCanDefaultToBackingOut()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(QStringList, captions);
        QFETCH(MessageAnswer, answer);
        const MessageAnswer given = showAndPress("Save", buttons, Qt::Key_Return, [&](QWidget *box) {
            QCOMPARE(buttonTexts(box), captions);
            QCOMPARE(QApplication::focusWidget()->objectName(), captions.last().remove('&').remove('*'));
            QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(box);
            QCOMPARE(alert->role(), QAccessible::AlertMessage);
            QCOMPARE(alert->text(QAccessible::Value), QStringLiteral("Save Changes?"));
        }, MessageDefault::BackOut);
        QCOMPARE(given, answer);
    }

    void untitledBoxBearsTheApplicationTitle()
    {
        showAndPress("", MessageButtons::Ok, Qt::Key_Return, [](QWidget *box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("Tavorine"));
            QCOMPARE(buttonTexts(box), QStringList{"OK*"});
        });
    }

    // The title bar has room for the whole title beside the window manager's icon and buttons.
    void titleIsNeverCutOff()
    {
        showAndPress("Delete All Information", MessageButtons::OkCancel, Qt::Key_Escape, [](QWidget *box) {
            QApplication::processEvents(); // the box sizes itself again on every change of its layout
            const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
            QCOMPARE_GE(box->width(), titleFont.horizontalAdvance("Delete All Information") + 120);
        });
    }

    void closeBoxAnswersCancel()
    {
        QTimer::singleShot(0, this, [] { QApplication::activeModalWidget()->close(); });
        Platform platform;
        QCOMPARE(platform.ShowMessage(nullptr, "Are You Sure?", "Delete All Information", MessageButtons::OkCancel),
                 MessageAnswer::Cancel);
    }
};

QTEST_MAIN(TestMessageDialog)
#include "test_message_dialog.moc"
