/*
 * Checks the conversion between the book's text bytes and Unicode: toUnicode decodes, canEncode
 * tests whether a text can be stored, and the fixture's ansiBytes encodes. Windows-1252 is checked
 * against a local table on every system. The tests for code pages 1251 and 932, and the length
 * tests, skip themselves wherever isAvailable reports the code page missing. Each refused
 * character is expected to encode as one question mark, and SerialiseBook is used to check that a
 * text that is too long is counted in the bytes its code page writes.
 */
#include "BookFixture.h"

#include "platform/AnsiCodePage.h"

#include <QtTest>

using AnsiCodePage::CodePage;

namespace {

// Windows-1252 for bytes 80 to 9F; the rest is ISO 8859-1. The five bytes the code page
// leaves undefined (81 8D 8F 90 9D) are the C1 controls of the same value, as on Windows.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Gives the expected UTF-16 unit for one byte. Bytes 0x80 to 0x9F index the table from 0x80, so
// 0x80 takes entry 0 and 0x9F takes entry 31. Every other byte becomes the unit of the same value.
char16_t windows1252(int byte)
{
    return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t(byte);
}

// Skip message for code pages that isAvailable reports missing on this system.
constexpr char OnlyWindowsHasIt[] = "Only Windows has code pages other than Windows-1252; elsewhere the book's texts "
                                   "are always Windows-1252, which stands for the system's ANSI code page.";

} // namespace

class TestAnsiCodePage : public QObject
{
    Q_OBJECT

private slots:
    // The conversion is the same table on every system, so a book keeps its bytes wherever
    // it is saved.
    void windows1252IsTheSameTableEverywhere()
    {
        // All 256 bytes in order and, beside them, the 256 characters they must decode to, so one
        // conversion checks the whole table at once.
        QByteArray all;
        QString expected;
        for (int byte = 0; byte < 256; ++byte) {
            all.append(char(byte));
            expected.append(QChar(windows1252(byte)));
        }
        QCOMPARE(AnsiCodePage::toUnicode(all, AnsiCodePage::Windows1252), expected);
        // Short texts, such as names, take a path of their own.
        for (int byte = 0; byte < 256; ++byte)
            QCOMPARE(AnsiCodePage::toUnicode(all.mid(byte, 1) + 'x', AnsiCodePage::Windows1252),
                     QString(QChar(windows1252(byte))) + 'x');
        // The other direction: all 256 characters can be stored, and they encode back to exactly
        // the bytes they came from.
        QVERIFY(AnsiCodePage::canEncode(expected, AnsiCodePage::Windows1252));
        QCOMPARE(ansiBytes(expected, AnsiCodePage::Windows1252), all);

        // Exactly the table's characters are stored; every other one is refused.
        for (int unit = 0; unit <= 0xFFFF; ++unit) {
            // Every UTF-16 unit is tried alone, surrogates included. The 256 expected characters
            // are distinct, so exactly 256 of the 65536 units may be storable. For example, U+0081
            // stands for the undefined byte 0x81 and is storable, while U+0080 is not, because
            // byte 0x80 decodes to the euro sign.
            const QString text{QChar(char16_t(unit))};
            if (AnsiCodePage::canEncode(text, AnsiCodePage::Windows1252) != expected.contains(text))
                QFAIL(qPrintable(QStringLiteral("U+%1 is stored differently").arg(unit, 4, 16, QLatin1Char('0'))));
        }
    }

    void singleByteCodePagesRoundTripEveryByte_data()
    {
        QTest::addColumn<CodePage>("codePage");
        QTest::newRow("1252, Western") << CodePage(1252);
        QTest::newRow("1251, Cyrillic") << CodePage(1251);
    }
    void singleByteCodePagesRoundTripEveryByte()
    {
        QFETCH(CodePage, codePage);
        // Code pages other than Windows-1252 exist only where the system provides them, so the
        // test is skipped rather than failed.
        if (!AnsiCodePage::isAvailable(codePage))
            QSKIP(OnlyWindowsHasIt);
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte)
            all.append(char(byte));
        // One character per byte. Since the 256 characters encode back to the same 256 bytes, no
        // two bytes can have decoded to the same character.
        const QString text = AnsiCodePage::toUnicode(all, codePage);
        QCOMPARE(text.size(), 256);
        QCOMPARE(ansiBytes(text, codePage), all);
    }

    void characters_data()
    {
        QTest::addColumn<CodePage>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1252 ascii") << CodePage(1252) << QByteArray("AB 12\r\n") << QStringLiteral("AB 12\r\n");
        QTest::newRow("1252 E acute") << CodePage(1252) << QByteArray("\xC9") << QStringLiteral("\u00C9");
        QTest::newRow("1252 euro") << CodePage(1252) << QByteArray("\x80") << QStringLiteral("\u20AC");
        QTest::newRow("1252 OE ligature") << CodePage(1252) << QByteArray("\x8C") << QStringLiteral("\u0152");
        QTest::newRow("1252 curly quotes") << CodePage(1252) << QByteArray("\x93\x94") << QStringLiteral("\u201C\u201D");
        QTest::newRow("1252 Y diaeresis") << CodePage(1252) << QByteArray("\x9F") << QStringLiteral("\u0178");
        QTest::newRow("1252 undefined bytes") << CodePage(1252) << QByteArray("\x81\x8D\x8F\x90\x9D")
                                              << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("1251 Cyrillic") << CodePage(1251) << QByteArray("\xCF\xE5\xF2\xF0") << QStringLiteral("Петр");
        QTest::newRow("1251 yo") << CodePage(1251) << QByteArray("\xA8\xB8") << QStringLiteral("Ёё");
        QTest::newRow("1251 euro") << CodePage(1251) << QByteArray("\x88") << QStringLiteral("\u20AC");
        // In code page 932 a byte may begin a two-byte character, so these four bytes give two
        // characters, while the half-width katakana row below takes one byte each.
        QTest::newRow("932 hiragana, two bytes each") << CodePage(932) << QByteArray("\x82\xA0\x82\xA2")
                                                      << QStringLiteral("あい");
        // ASCII bytes around the two-byte kanji stay single bytes, so six bytes give four
        // characters.
        QTest::newRow("932 kanji among ascii") << CodePage(932) << QByteArray("A\x93\xFA\x96\x7B" "B")
                                               << QStringLiteral("A日本B");
        QTest::newRow("932 half-width katakana, one byte") << CodePage(932) << QByteArray("\xB1\xB2")
                                                           << QStringLiteral("ｱｲ");
    }
    void characters()
    {
        QFETCH(CodePage, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        if (!AnsiCodePage::isAvailable(codePage))
            QSKIP(OnlyWindowsHasIt);
        // Each row is checked both ways: the bytes decode to the text, and the text encodes back
        // to the same bytes.
        QCOMPARE(AnsiCodePage::toUnicode(bytes, codePage), text);
        QVERIFY(AnsiCodePage::canEncode(text, codePage));
        QCOMPARE(ansiBytes(text, codePage), bytes);
    }

    // A look-alike ("best fit") would change the text without a word: the character is refused.
    void unstorableCharactersAreRefused_data()
    {
        QTest::addColumn<CodePage>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The expected bytes show each refused character written as one question mark, while the
        // characters around it keep their own bytes.
        QTest::newRow("1252 greek alpha, not a") << CodePage(1252) << QStringLiteral("a\u03B1b") << QByteArray("a?b");
        QTest::newRow("1252 cjk") << CodePage(1252) << QStringLiteral("\u4E2D\u6587") << QByteArray("??");
        // U+0080 has no byte in Windows-1252 because byte 0x80 is the euro sign, unlike the five
        // undefined bytes, whose C1 controls are kept.
        QTest::newRow("1252 C1 control without a byte") << CodePage(1252) << QStringLiteral("\u0080") << QByteArray("?");
        QTest::newRow("1252 full-width A, not A") << CodePage(1252) << QStringLiteral("\uFF21") << QByteArray("?");
        QTest::newRow("1251 e acute, not e") << CodePage(1251) << QStringLiteral("Caf\u00E9") << QByteArray("Caf?");
        QTest::newRow("1251 greek") << CodePage(1251) << QStringLiteral("\u03A9") << QByteArray("?");
        QTest::newRow("932 e acute, not e") << CodePage(932) << QStringLiteral("\u00E9") << QByteArray("?");
        QTest::newRow("932 hangul") << CodePage(932) << QStringLiteral("x\uD55Cy") << QByteArray("x?y");
    }
    void unstorableCharactersAreRefused()
    {
        QFETCH(CodePage, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        if (!AnsiCodePage::isAvailable(codePage))
            QSKIP(OnlyWindowsHasIt);
        QVERIFY(!AnsiCodePage::canEncode(text, codePage));
        QCOMPARE(ansiBytes(text, codePage), bytes);
    }

    // A text too long for the file is counted in the bytes that the code page writes, and
    // the message says how that code page counts them.
    void aTextTooLongIsCountedInTheCodePagesBytes_data()
    {
        QTest::addColumn<CodePage>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("counted");
        QTest::newRow("1252") << CodePage(1252) << QString(70000, 'x')
                              << "it takes 70000 bytes in the file, 4466 more than the 65534 a text may take (each "
                                 "character takes one byte, each line break two).";
        // Every one of these characters is counted as one byte in the expected message, so 70000
        // characters take 70000 bytes.
        QTest::newRow("1251") << CodePage(1251) << QString(70000, QChar(0x0416))
                              << "it takes 70000 bytes in the file, 4466 more than the 65534 a text may take (each "
                                 "character takes one byte, each line break two).";
        // 30000 kana at two bytes each plus 10000 one-byte letters also make 70000 bytes, 4466
        // over the 65534 limit, although the text has only 40000 characters.
        QTest::newRow("932, a kana takes two bytes")
            << CodePage(932) << QString(30000, QChar(0x3042)) + QString(10000, 'x')
            << "it takes 70000 bytes in the file, 4466 more than the 65534 a text may take (in code page 932 a "
               "character takes one or two bytes, each line break two).";
    }
    void aTextTooLongIsCountedInTheCodePagesBytes()
    {
        QFETCH(CodePage, codePage);
        QFETCH(QString, text);
        QFETCH(QString, counted);
        if (!AnsiCodePage::isAvailable(codePage))
            QSKIP(OnlyWindowsHasIt);
        // The text goes into the address of the book's only entry, so the problem names entry 1
        // and its name Ann. SerialiseBook returns no bytes and fills in the problem instead.
        PhoneBookStore book;
        book.AppendEntry({"Ann", text, "", ""});
        QString problem;
        QCOMPARE(SerialiseBook(book, &problem, codePage), std::nullopt);
        QCOMPARE(problem, "Entry 1 (\"Ann\") has address text that is too long: " + counted);
    }

    void characterOutsideTheBasicPlaneIsRefused()
    {
        // A character outside the Basic Multilingual Plane is a surrogate pair in UTF-16. The test
        // fixes only that it is refused, that the letters around it keep their bytes and that no
        // zero byte is written, not how many bytes stand in for it.
        const QString text = QStringLiteral("x\U0001F600y");
        QVERIFY(!AnsiCodePage::canEncode(text, AnsiCodePage::Windows1252));
        const QByteArray bytes = ansiBytes(text, AnsiCodePage::Windows1252);
        QVERIFY(bytes.startsWith('x') && bytes.endsWith('y'));
        QVERIFY(!bytes.contains('\0'));
    }
};

// QTEST_APPLESS_MAIN runs the tests without an application object, which these conversions do not
// need.
QTEST_APPLESS_MAIN(TestAnsiCodePage)
#include "test_ansi_code_page.moc"
