#include "book/AnsiCodePage.h"

#include <QtTest>

class TestAnsiCodePage : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte)
            all.append(char(byte));
        const QString text = AnsiCodePage::toUnicode(all);
        QCOMPARE(text.size(), 256);
        QVERIFY(AnsiCodePage::canEncode(text));
        QCOMPARE(AnsiCodePage::fromUnicode(text), all);
    }

    void characters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("AB 12\r\n") << QStringLiteral("AB 12\r\n");
        QTest::newRow("E acute") << QByteArray("\xC9") << QStringLiteral("\u00C9");
        QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("\u20AC");
        QTest::newRow("OE ligature") << QByteArray("\x8C") << QStringLiteral("\u0152");
        QTest::newRow("curly quotes") << QByteArray("\x93\x94") << QStringLiteral("\u201C\u201D");
        QTest::newRow("Y diaeresis") << QByteArray("\x9F") << QStringLiteral("\u0178");
        QTest::newRow("undefined bytes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                         << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    }
    void characters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(AnsiCodePage::toUnicode(bytes), text);
        QCOMPARE(AnsiCodePage::fromUnicode(text), bytes);
    }

    void unstorableCharactersBecomeOneQuestionMarkEach_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("greek") << QStringLiteral("a\u03B1b") << QByteArray("a?b");
        QTest::newRow("cjk") << QStringLiteral("\u4E2D\u6587") << QByteArray("??");
        QTest::newRow("emoji, a surrogate pair") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
        QTest::newRow("C1 control without a byte") << QStringLiteral("\u0080") << QByteArray("?");
    }
    void unstorableCharactersBecomeOneQuestionMarkEach()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QVERIFY(!AnsiCodePage::canEncode(text));
        QCOMPARE(AnsiCodePage::fromUnicode(text), bytes);
    }
};

QTEST_APPLESS_MAIN(TestAnsiCodePage)
#include "test_ansi_code_page.moc"
