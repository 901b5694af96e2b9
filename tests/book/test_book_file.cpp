/*
 * Tests loading and saving the phone book file through LoadBook, SaveBook and SaveBookInto in one
 * temporary folder, comparing the exact bytes written. init removes the book, so each test starts
 * without one. The load and save helpers log or fail on an error result. FaultySystemCalls is held
 * in an inner block so that a chosen system step fails during one call only, and the checks after
 * it run on the real file system. The byte rows show the layout: a ten-byte stamp, a two-byte tag,
 * for tag 2 a two-byte last index, then four length-prefixed texts for each entry.
 */
#include "BookFixture.h"
#include "FaultySystemCalls.h"

#include "platform/AnsiCodePage.h"
#include "platform/SystemError.h"

#include <QTemporaryDir>
#include <QtTest>

// SaveStep and UnreadableCause are data-table columns, and QTest can hold only types registered as
// metatypes.
Q_DECLARE_METATYPE(SaveStep)
Q_DECLARE_METATYPE(UnreadableCause)

class TestBookFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // A failed load only logs its error, so the caller still gets the book as LoadBook left it and
    // the test's comparisons show the fault.
    PhoneBookStore load()
    {
        PhoneBookStore book;
        const BookFileResult result = LoadBook(book, dir_.path());
        if (!result.ok())
            qWarning() << result.error;
        return book;
    }

    void save(PhoneBookStore &book)
    {
        const BookFileResult result = SaveBook(book, dir_.path());
        QVERIFY2(result.ok(), qPrintable(result.error));
    }

private slots:
    // All tests share the folder, so the book is removed before each one and every test starts
    // with no book file.
    void init()
    {
        QFile::remove(bookPath(dir_.path()));
    }

    void aBookFolderThatCannotBeMadeIsSaidSo()
    {
#ifdef Q_OS_WIN
        // The failure is given as the platform's own error number, a Win32 code on Windows and an
        // errno value elsewhere, which SystemErrorText turns into the reason in the message.
        const int accessDenied = ERROR_ACCESS_DENIED;
#else
        const int accessDenied = EACCES;
#endif
        const QString folder = dir_.path() + "/new";
        PhoneBookStore book = load();
        book.BookChanged = true;
        BookFileResult result;
        {
            // The faulty calls last only for this block, so the checks below see the real folder.
            // The failure is attached to the step that makes the folder.
            FaultySystemCalls system;
            system.failures[SaveStep::MakeDirectory] = accessDenied;
            result = SaveBookInto(book, {dir_.path(), folder});
        }
        QCOMPARE(result.outcome, BookFileOutcome::NotSaved);
        QCOMPARE(result.error, QStringLiteral("The phone book could not be saved: the folder \"%1\" could not be "
                                              "created: %2.")
                                   .arg(QDir::toNativeSeparators(folder), SystemErrorText(accessDenied)));
        // The failed save creates nothing and leaves BookChanged set, so the change is still
        // marked as unsaved.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(book.BookChanged);
    }

    // Whatever step of opening or reading the book fails, the load says so with the system's
    // reason, and the book and what is beside it stay as they were.
    void aBookThatCannotBeOpenedOrReadIsReported_data()
    {
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<UnreadableCause>("cause");
#ifdef Q_OS_WIN
        // In these rows the cause follows the error: a refused permission gives AccessDenied and
        // an I/O error gives ReadFailed, whichever step fails.
        QTest::newRow("the book may not be opened") << SaveStep::OpenForReading << int(ERROR_ACCESS_DENIED)
                                                    << UnreadableCause::AccessDenied;
        QTest::newRow("the open book cannot be looked at") << SaveStep::FileInformation << int(ERROR_IO_DEVICE)
                                                           << UnreadableCause::ReadFailed;
        QTest::newRow("the open book's type cannot be told") << SaveStep::FileType << int(ERROR_IO_DEVICE)
                                                             << UnreadableCause::ReadFailed;
        QTest::newRow("the book cannot be read") << SaveStep::ReadAt << int(ERROR_IO_DEVICE) << UnreadableCause::ReadFailed;
#else
        QTest::newRow("the book may not be opened") << SaveStep::OpenForReading << EACCES << UnreadableCause::AccessDenied;
        QTest::newRow("the book cannot be looked at") << SaveStep::Status << EIO << UnreadableCause::ReadFailed;
        QTest::newRow("the open book cannot be looked at") << SaveStep::FileStatus << EIO << UnreadableCause::ReadFailed;
        QTest::newRow("the way to the book cannot be looked at") << SaveStep::LinkStatus << EACCES
                                                                 << UnreadableCause::AccessDenied;
        QTest::newRow("the book cannot be read") << SaveStep::ReadAt << EIO << UnreadableCause::ReadFailed;
#endif
    }
    void aBookThatCannotBeOpenedOrReadIsReported()
    {
        QFETCH(SaveStep, step);
        QFETCH(int, error);
        QFETCH(UnreadableCause, cause);
        const QByteArray bytes = bookFileBytes({{"Old", "address", "notes", "555"}});
        writeBookFile(dir_.path(), bytes);
        // The folder's names are taken before the load, so the last check shows that the failed
        // load created or removed nothing beside the book.
        const QStringList beside = namesInFolder(dir_.path());
        PhoneBookStore book;
        BookFileResult result;
        {
            FaultySystemCalls system;
            system.failures[step] = error;
            result = LoadBook(book, dir_.path());
        }
        QCOMPARE(result.outcome, BookFileOutcome::Unreadable);
        QCOMPARE(result.cause, cause);
        // The message is the same for every failing step: the book's native path and the system's
        // text for the injected error.
        QCOMPARE(result.error, QStringLiteral("The phone book \"%1\" cannot be read: %2.")
                                   .arg(QDir::toNativeSeparators(bookPath(dir_.path())), SystemErrorText(error)));
        QCOMPARE(readBookFile(dir_.path()), bytes);
        QCOMPARE(namesInFolder(dir_.path()), beside);
    }

    void missingFileGivesFreshBookAndLeavesEmptyFile()
    {
        const QString current = QDir::currentPath();
        // With no file, the load gives one empty entry and no last index, and it creates the book
        // as a file of zero bytes.
        PhoneBookStore book = load();
        QCOMPARE(entriesOf(book), QVector<PhoneEntry>(1));
        QVERIFY(!book.LastIndex().has_value());
        QCOMPARE(QDir::currentPath(), current); // the process's current folder is left alone
        QVERIFY(QFile::exists(bookPath(dir_.path())));
        QCOMPARE(readBookFile(dir_.path()), QByteArray());
    }

    void freshBookSavesTwentyBytes()
    {
        PhoneBookStore book = load();
        book.BookChanged = true;
        save(book);
        // Twenty bytes are the ten-byte stamp, tag 0 and four empty texts of two zero length bytes
        // each: 10 + 2 + 8.
        QCOMPARE(readBookFile(dir_.path()), fromHex("2D 30 39 2F 32 32 2F 30 30 2D 00 00 00 00 00 00 00 00 00 00"));
        QVERIFY(!book.BookChanged);
        QCOMPARE(book.FileStamp, QStringLiteral("-09/22/00-"));
    }

    void twoEntryBookBytes()
    {
        PhoneBookStore book = load();
        QVERIFY(book.AppendEntry({"AB", "", "", "123"}));
        save(book);
        // The values are little-endian 16-bit numbers: the stamp, tag 2, last index 1 for two
        // entries, then entry 0 as four zero lengths, since it is the empty entry the load of no
        // file gave, and entry 1 as length 2 "AB", two empty texts and length 3 "123".
        const QByteArray expected = fromHex("2D 30 39 2F 32 32 2F 30 30 2D 02 00 01 00 00 00 00 00 00 00 00 00"
                                            "02 00 41 42 00 00 00 00 03 00 31 32 33");
        QCOMPARE(readBookFile(dir_.path()), expected);
        QCOMPARE(entriesOf(load()), entriesOf(book));
    }

    void removingDownToOneWritesTagTwoWithZero()
    {
        writeBookFile(dir_.path(), bookFileBytes({{"A", "", "", ""}, {"B", "", "", ""}}));
        PhoneBookStore book = load();
        book.RemoveEntryAt(0);
        save(book);
        // With one entry left the tag stays 2, with last index 0, followed by length 1 "B" and
        // three empty texts.
        QCOMPARE(readBookFile(dir_.path()), fromHex("2D 30 39 2F 32 32 2F 30 30 2D 02 00 00 00 01 00 42 00 00 00 00 00 00"));
    }

    void sortAndSaveKeepTagZero()
    {
        // Tag 0 carries no last index: its single entry follows the tag at once. The load leaves
        // LastIndex unset, and sorting and saving keep it so, which leaves bytes 10 and 11 at
        // zero.
        writeBookFile(dir_.path(), QByteArray("-09/22/00-") + fromHex("00 00") + storedText("Zed") + storedText("")
                                       + storedText("") + storedText(""));
        PhoneBookStore book = load();
        QVERIFY(!book.LastIndex().has_value());
        book.SortByName();
        save(book);
        QCOMPARE(readBookFile(dir_.path()).mid(10, 2), fromHex("00 00"));
        QCOMPARE(load().NameAt(0), QStringLiteral("Zed"));
    }

    // The file holds the texts in the system's ANSI code page, whichever it is; the rows'
    // bytes are those of Windows-1252, the code page of Western systems and of every
    // system without code pages of its own.
    void textsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("western");
        QTest::newRow("accent is one byte") << QStringLiteral("\u00C9") << fromHex("C9");
        QTest::newRow("CR LF lines") << QStringLiteral("\r\nHome Phone:\r\n") << QByteArray("\r\nHome Phone:\r\n");
        QTest::newRow("euro and curly quotes") << QStringLiteral("\u20AC \u201Cx\u201D") << fromHex("80 20 93 78 94");
    }
    void textsRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, western);
        // The rows' bytes hold for Windows-1252 only; the stored text below uses the system's code
        // page, which may differ.
        QCOMPARE(ansiBytes(text, AnsiCodePage::Windows1252), western);
        // Only the editor makes entries in Unicode, and its entries always set LastIndex.
        PhoneBookStore book = bookOfNewEntries({{text, text, text, text}});
        save(book);
        // ansiBytes without a code page uses the system's, as the file does. The four identical
        // texts follow tag 2 and last index 0.
        const QByteArray stored = storedText(ansiBytes(text));
        QCOMPARE(readBookFile(dir_.path()), QByteArray("-09/22/00-") + fromHex("02 00 00 00") + stored + stored + stored + stored);
        // What comes back is what the code page holds of the text: all of it where it can.
        const QString kept = AnsiCodePage::toUnicode(ansiBytes(text));
        QCOMPARE(load().EntryAt(0), PhoneEntry({kept, kept, kept, kept}));
        // The text must come back unchanged only where the system's code page can hold it;
        // otherwise the load gives what the stored bytes decode to.
        if (AnsiCodePage::canEncode(text))
            QCOMPARE(kept, text);
    }

    // Loaded texts are kept as the file's bytes: whatever they are, they go back unchanged,
    // and no loaded entry is ever taken for one with characters the file cannot store.
    void loadedTextsAreSavedByteForByte_data()
    {
        QByteArray everyByte;
        for (int byte = 0; byte < 256; ++byte)
            everyByte.append(char(byte));
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("every byte") << everyByte;
        QTest::newRow("bytes the code page leaves undefined") << fromHex("81 8D 8F 90 9D");
        QTest::newRow("euro, quotes, zero bytes") << fromHex("80 93 00 94 00");
    }
    void loadedTextsAreSavedByteForByte()
    {
        QFETCH(QByteArray, text);
        const QByteArray bytes = bookFileBytes({{"B" + text, text, "", text}, {"A", "a", text, "1"}});
        writeBookFile(dir_.path(), bytes);
        PhoneBookStore book = load();
        // No loaded entry counts as unstorable, even where its decoded text holds characters
        // without a defined byte, and the save must reproduce every byte.
        QCOMPARE(EntriesWithUnstorableCharacters(book), QVector<int>{});
        QCOMPARE(book.EntryAt(0).Address, AnsiCodePage::toUnicode(text));
        save(book);
        QCOMPARE(readBookFile(dir_.path()), bytes);

        // Sorted, with one entry removed and one added, each loaded record is still as read.
        book.SortByName();
        book.AppendEntry({"C", "c", "", ""});
        // Sorting puts A first. Appending C and then removing index 0 drops A, leaving the B entry
        // exactly as read, followed by the new C.
        book.RemoveEntryAt(0);
        save(book);
        QCOMPARE(readBookFile(dir_.path()), bookFileBytes({{"B" + text, text, "", text}, {"C", "c", "", ""}}));
    }

    void unstorableCharactersAreFoundAndSavedAsQuestionMarks()
    {
        // Greek letters, which Western code pages cannot hold, and a Western accent, which
        // they can; the system's code page may hold either.
        const QString greek = QStringLiteral("\u03B1\u03B2");
        const QString accented = QStringLiteral("Zo\u00EB");
        QVERIFY(!AnsiCodePage::canEncode(greek, AnsiCodePage::Windows1252));
        QVERIFY(AnsiCodePage::canEncode(accented, AnsiCodePage::Windows1252));
        QVector<int> unstorable;
        // The expected list depends on the system's code page. The indexes are 1 and 2 because
        // entry 0 is the empty entry that the load of no file gave.
        if (!AnsiCodePage::canEncode(greek))
            unstorable.append(1);
        if (!AnsiCodePage::canEncode(accented))
            unstorable.append(2);
        PhoneBookStore book = load();
        book.AppendEntry({"", "", greek, ""});
        book.AppendEntry({accented, "", "", ""});
        QCOMPARE(EntriesWithUnstorableCharacters(book), unstorable);
        save(book);
        // Each character the code page cannot hold is one question mark.
        const PhoneBookStore loaded = load();
        // The two Greek letters become two question marks, while the accented name loses only its
        // last letter.
        QCOMPARE(loaded.EntryAt(1).Notes, unstorable.contains(1) ? QStringLiteral("??") : greek);
        QCOMPARE(loaded.NameAt(2), unstorable.contains(2) ? QStringLiteral("Zo?") : accented);
    }

    void trailingBytesOfAnOlderSaveAreIgnoredAndDropped()
    {
        const QByteArray book2 = bookFileBytes({{"A", "a", "n", "1"}, {"B", "b", "n", "2"}});
        // Only the records the header claims are read, so the stale tail is ignored on load and
        // gone after the save, which writes just the two entries.
        writeBookFile(dir_.path(), book2 + QByteArray("stale bytes of a deleted entry"));
        PhoneBookStore book = load();
        QCOMPARE(book.EntryCount(), 2);
        QCOMPARE(book.EntryAt(1).Phones, QStringLiteral("2"));
        save(book);
        QCOMPARE(readBookFile(dir_.path()), book2);
    }

    void stampIsNotChecked()
    {
        QByteArray bytes = bookFileBytes({{"A", "", "", ""}});
        // The ten stamp bytes are replaced by arbitrary bytes that include a zero. The load still
        // reads the entry and keeps all ten bytes as FileStamp.
        bytes.replace(0, 10, QByteArray("\xFF\x00garbage!", 10));
        writeBookFile(dir_.path(), bytes);
        PhoneBookStore book = load();
        QCOMPARE(book.NameAt(0), QStringLiteral("A"));
        QCOMPARE(book.FileStamp.size(), 10);
    }

    void shortFilesLoadWhatTheyHold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("lastIndexSet");
        const QByteArray full = bookFileBytes({{"Ann", "", "", ""}, {"Bob", "", "", ""}, {"Cy", "", "", ""}});
        // Short files are accepted, not refused. A file without a whole tag gives one empty entry,
        // with no last index only while the tag is wholly missing.
        QTest::newRow("empty") << QByteArray() << QStringList{""} << false;
        QTest::newRow("stamp only") << full.left(10) << QStringList{""} << false;
        QTest::newRow("tag cut in half") << full.left(11) << QStringList{""} << true;
        // 14 bytes cover the stamp, the tag and last index 2. Then 2 + 3 is the length and "Ann",
        // and 6 is the three empty lengths. Only the first of three promised records is whole, and
        // the other two load empty.
        QTest::newRow("promises more records than it holds") << full.left(14 + 2 + 3 + 6)
                                                             << QStringList{"Ann", "", ""} << true;
        QTest::newRow("text cut short, missing bytes read as zero")
            << full.left(14 + 2 + 1) << QStringList{QString("A") + QChar(0) + QChar(0), "", ""} << true;
    }
    void shortFilesLoadWhatTheyHold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(bool, lastIndexSet);
        writeBookFile(dir_.path(), bytes);
        backDateBookFile(dir_.path());
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_.path()).ok());
        QCOMPARE(book.LastIndex().has_value(), lastIndexSet);
        QStringList loaded;
        for (const PhoneEntry &entry : entriesOf(book))
            loaded.append(entry.Name);
        QCOMPARE(loaded, names);
        // Loading a short file leaves it as it was; it is not rewritten.
        QCOMPARE(readBookFile(dir_.path()), bytes);
    }

    void filesThatAreNoBookAreRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray stamp("-09/22/00-");
        // Tags other than 0 and 2 are refused. The last index reads as signed, so FF FF is -1 and
        // claims 0 entries, and FF 7F is 32767, which claims 32768 entries.
        QTest::newRow("tag 3") << stamp + fromHex("03 00 01 00") << "type 3, not 0 or 2";
        QTest::newRow("tag 8 (a string)") << stamp + fromHex("08 00") << "type 8, not 0 or 2";
        QTest::newRow("negative last index") << stamp + fromHex("02 00 FF FF") << "claims 0 entries";
        QTest::newRow("last index 32767") << stamp + fromHex("02 00 FF 7F") << "claims 32768 entries";
    }
    void filesThatAreNoBookAreRefusedAndLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        writeBookFile(dir_.path(), bytes);
        // The book already holds an entry, so the test can show that a refused load leaves it as
        // it was.
        PhoneBookStore book = bookOfNewEntries({{"kept", "", "", ""}});
        const BookFileResult result = LoadBook(book, dir_.path());
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY(result.error.contains(QDir::toNativeSeparators(bookPath(dir_.path()))));
        QCOMPARE(book.NameAt(0), QStringLiteral("kept"));
        QCOMPARE(readBookFile(dir_.path()), bytes);
    }

    void largestBookLoadsAndSaves()
    {
        // MaxEntries copies of one small entry: the load must fill the book until IsFull, and the
        // save must give back the same bytes.
        QVector<QVector<QByteArray>> entries(MaxEntries, {"n", "", "", "1"});
        const QByteArray bytes = bookFileBytes(entries);
        writeBookFile(dir_.path(), bytes);
        PhoneBookStore book = load();
        QCOMPARE(book.EntryCount(), MaxEntries);
        QVERIFY(book.IsFull());
        save(book);
        QCOMPARE(readBookFile(dir_.path()), bytes);
    }
};

// QTEST_GUILESS_MAIN gives a core application without a GUI, which is enough for file work.
QTEST_GUILESS_MAIN(TestBookFile)
#include "test_book_file.moc"
