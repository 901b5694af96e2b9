// The book file on a Windows whose ANSI code page is UTF-8 (65001, "Beta: Use Unicode UTF-8
// for worldwide language support", or a program that asks for it): every character can be
// stored, one may take up to four bytes, and lengths count bytes. This test program asks
// for that code page in its manifest (test_book_file_utf8.manifest).

#include "BookFixture.h"

#include "book/BookFormat.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

class TestBookFileUtf8 : public QObject
{
    Q_OBJECT

private slots:
    // A load or a save makes the book's folder the current one, which Windows does not remove.
    void cleanup() { QDir::setCurrent(QDir::tempPath()); }

    void theSystemCodePageIsUtf8() { QCOMPARE(GetACP(), UINT(CP_UTF8)); }

    void everyCharacterIsSavedAndReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Latin") << QStringLiteral("Élise") << QByteArray("\xC3\x89lise");
        QTest::newRow("Cyrillic") << QStringLiteral("Иван") << QByteArray("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD");
        QTest::newRow("Japanese") << QStringLiteral("日本") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC");
        QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << QByteArray("\xF0\x9F\x98\x80");
        QTest::newRow("lines") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    }
    void everyCharacterIsSavedAndReadBack()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        PhoneBookStore book = bookOfNewEntries({{text, text, "", "1"}});
        QVERIFY(EntriesWithUnstorableCharacters(book).isEmpty());
        book.BookChanged = true;
        const BookFileResult saved = SaveBook(book, dir.path());
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(readBookFile(dir.path()), bookFileBytes({{bytes, bytes, "", "1"}}));
        PhoneBookStore loaded;
        QVERIFY(LoadBook(loaded, dir.path()).ok());
        QCOMPARE(loaded.NameAt(0), text);
        QCOMPARE(loaded.EntryAt(0).Address, text);
    }

    void aLoneSurrogateCannotBeStored()
    {
        const PhoneBookStore book = bookOfNewEntries({{"A", "", "", ""}, {QString(QChar(0xD800)), "", "", ""}});
        QCOMPARE(EntriesWithUnstorableCharacters(book), QVector<int>{1});
    }

    // 65,534 bytes is the limit, however few characters they are.
    void aTextCountsItsBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("32,767 two-byte characters") << QString(32767, QChar(0xC9)) << true;
        QTest::newRow("32,768 two-byte characters") << QString(32768, QChar(0xC9)) << false;
        QTest::newRow("21,844 three-byte characters") << QString(21844, QChar(0x65E5)) << true;
        QTest::newRow("21,845 three-byte characters") << QString(21845, QChar(0x65E5)) << false;
    }
    void aTextCountsItsBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        const PhoneBookStore book = bookOfNewEntries({{"A", "", text, ""}});
        QString problem;
        const std::optional<QByteArray> bytes = SerialiseBook(book, &problem);
        QCOMPARE(bool(bytes), fits);
        QCOMPARE(problem.isEmpty(), fits);
    }
};

QTEST_GUILESS_MAIN(TestBookFileUtf8)
#include "test_book_file_utf8.moc"
