// The command line's export and import, run as a user runs them: the real program, with
// no display, its one line of output read back.

#include "BookFixture.h"
#include "ProgramRun.h"

#include "book/BookFormat.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses a book file's bytes and lists its entries; when the bytes cannot be parsed the result is
// empty and the reason is dropped, so a comparison against a good book then fails instead of
// crashing.
QVector<PhoneEntry> entriesOfFile(const QByteArray &bytes)
{
    PhoneBookStore book;
    QString problem;
    if (!ParseBook(bytes, book, &problem))
        return {};
    return entriesOf(book);
}

// Rows of name, address, notes and phones, as a new book holds them: a blank first entry, which
// export skips and import does not bring back, then two real ones. The third row holds an 8-bit
// byte, a comma, a semicolon and a line break, which each export format must carry through; its
// 'c' is written as \x63 so that the hex escape ends after C9.
const QVector<QVector<QByteArray>> Book = {{"", "", "", ""},
                                           {"Smith, John", "\r\nAddress: 1 Elm St\r\n", "\r\nBirthDay: 5/17/1980\r\n",
                                            "\r\nHome Phone: 555 0100\r\n"},
                                           {"\xc9\x63lair", "a,b;c", "x\ny", ""}};

// One line on standard error, in the program's form for every error.
bool isOneErrorLine(const QString &err)
{
    // Matches the program's name in either case, with or without ".exe", then ": ", a message with
    // no line break, and exactly one newline at the end; the expression is built once and kept.
    static const QRegularExpression line(QStringLiteral("^[Tt]avorine(\\.exe)?: [^\\n]+\\n$"));
    return line.match(err).hasMatch();
}

} // namespace

// Each test starts the real program in a fresh temporary folder, so the relative paths it passes
// resolve there and nothing outlives the test.
class TestContactCommands : public QObject
{
    Q_OBJECT

private slots:
    // Export from one book, import into a book that is not there yet: every entry comes back.
    void exportThenImport()
    {
        QTemporaryDir folder;
        // Only "from" gets a book; "to" stays empty so the import has to create one.
        QDir(folder.path()).mkdir("from");
        QDir(folder.path()).mkdir("to");
        writeBookFile(folder.filePath("from"), bookFileBytes(Book));
        Run run = runProgram({"--export", "contacts.vcf", "--book", "from"}, folder.path());
        QCOMPARE(run.err, "");
        // Three rows, but the blank one is skipped: 2 exported, 1 skipped.
        QCOMPARE(run.out, "Exported 2 entries to contacts.vcf. Skipped 1 empty entry.\n");
        QCOMPARE(run.exitCode, 0);
        // The .vcf extension alone picks vCard 3.0, with CRLF line ends.
        QVERIFY(readFileBytes(folder.filePath("contacts.vcf")).startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));

        // This time --book names the file itself inside a folder that has no book yet.
        run = runProgram({"--import", "contacts.vcf", "--book", "to/PhoneBook.dat"}, folder.path());
        QCOMPARE(run.err, "");
        QCOMPARE(run.out, "Imported 2 contacts from contacts.vcf.\n");
        QCOMPARE(run.exitCode, 0);
        const QVector<PhoneEntry> imported = entriesOfFile(readBookFile(folder.filePath("to")));
        const QVector<PhoneEntry> original = entriesOfFile(bookFileBytes(Book));
        // A new book begins with a blank entry, so after the two imports it matches all three rows
        // of Book.
        QCOMPARE(imported, original); // the new book's blank entry, then the two

        // Again: nothing new, and the book is left as it was.
        const QByteArray saved = readBookFile(folder.filePath("to"));
        // "to" and "to/PhoneBook.dat" name the same book; both contacts are found in it, and the
        // file is not rewritten.
        run = runProgram({"--import", "contacts.vcf", "--book", "to"}, folder.path());
        QCOMPARE(run.out, "Imported 0 contacts from contacts.vcf. Skipped 2 contacts already in the phone book.\n");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readBookFile(folder.filePath("to")), saved);
    }

    void exportFormats_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("start");
        // The Google and Outlook starts begin with the UTF-8 byte order mark EF BB BF.
        const QByteArray google("\xEF\xBB\xBF" "First Name,Middle Name,Last Name,");
        QTest::newRow(".csv is Google's") << QStringList{"--export", "out.csv"} << google;
        QTest::newRow("--format google") << QStringList{"--export", "out.txt", "--format", "google"} << google;
        QTest::newRow("--format outlook") << QStringList{"--export", "out.csv", "--format", "outlook"}
                                          << QByteArray("\xEF\xBB\xBF" "First Name,");
        // --format may come before --export, and it overrides the .csv extension.
        QTest::newRow("--format vcard") << QStringList{"--format", "vcard", "--export", "out.csv"}
                                        << QByteArray("BEGIN:VCARD\r\n");
    }
    void exportFormats()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        writeBookFile(folder.path(), bookFileBytes(Book));
        // Appending to the fetched copy keeps "--export" and its file name in it, which the next
        // lines look up.
        const Run run = runProgram(arguments << "--book" << ".", folder.path());
        QCOMPARE(run.exitCode, 0);
        QFETCH(QByteArray, start);
        const QString file = arguments[arguments.indexOf("--export") + 1];
        QVERIFY(readFileBytes(folder.filePath(file)).startsWith(start));
    }

    // Every failure: exit 1, one line, and the book as it was.
    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // A null array means no in.txt is written; QByteArray("") is empty but not null, so it
        // still writes an empty in.txt.
        QTest::addColumn<QByteArray>("file"); // in.txt, when not null
        QTest::addColumn<QString>("error");
        // The length is given because the bytes hold a NUL.
        QTest::newRow("binary") << QStringList{"--import", "in.txt"} << QByteArray("\x01\x00\x02", 3)
                                << "in.txt could not be imported. It is neither a vCard file (.vcf) nor a CSV file of contacts.";
        QTest::newRow("truncated card") << QStringList{"--import", "in.txt"} << QByteArray("BEGIN:VCARD\nFN:A\n")
                                        << "in.txt could not be imported. It ends inside its first contact card, which is cut short.";
        // The card's name is outside what the book can store, so the default choice refuses the
        // whole import and the message quotes the character.
        QTest::newRow("unstorable characters")
            << QStringList{"--import", "in.txt"} << QByteArray("BEGIN:VCARD\nFN:\xce\xa9\nEND:VCARD\n")
            << "1 contact holds characters that the phone book file cannot store: \"\u03a9\"; nothing was imported. "
               "--unstorable=nearest stores the nearest letters in their place (\"\u0141\" as \"L\"), "
               "--unstorable=question-mark stores \"?\".";
        // in.txt exists, so the failure is the unknown choice and not a missing file.
        QTest::newRow("unknown --unstorable") << QStringList{"--import", "in.txt", "--unstorable=best"} << QByteArray("")
                                              << "Unknown choice 'best'; --unstorable takes refuse, nearest or question-mark.";
        QTest::newRow("--unstorable with --export") << QStringList{"--export", "x.vcf", "--unstorable=nearest"} << QByteArray()
                                                    << "--unstorable goes with --import.";
        QTest::newRow("missing file") << QStringList{"--import", "none.vcf"} << QByteArray() << "none.vcf does not exist.";
        QTest::newRow("a folder") << QStringList{"--import", "."} << QByteArray() << ". is a folder, not a contacts file.";
        QTest::newRow("unknown format") << QStringList{"--export", "x.vcf", "--format", "ldif"} << QByteArray()
                                        << "Unknown format 'ldif'; --format takes vcard, google, outlook or pdf.";
        QTest::newRow("--format with --import") << QStringList{"--import", "in.txt", "--format", "vcard"}
                                                << QByteArray("") << "--format goes with --export; an import finds the format in the file.";
        // Only the first two arguments matter; a and b need not exist.
        QTest::newRow("both") << QStringList{"--import", "a", "--export", "b"} << QByteArray()
                              << "Only one of --export, --import and --find can be given.";
        QTest::newRow("--book alone") << QStringList{"--book", "."} << QByteArray() << "--book goes with --export, --import, --find or --sync.";
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QTemporaryDir folder;
        writeBookFile(folder.path(), bookFileBytes(Book));
        if (!file.isNull())
            writeFileBytes(folder.filePath("in.txt"), file);
        // Every row targets the book in the folder, which the last line checks is still byte for
        // byte as written.
        const Run run = runProgram(arguments << "--book" << ".", folder.path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, "");
        QVERIFY2(isOneErrorLine(run.err), qPrintable(run.err));
        QFETCH(QString, error);
        // The line reaches a pipe in the system's 8-bit encoding, which on Windows is the ANSI
        // code page: a character it lacks arrives as the system's nearest one.
        QCOMPARE(run.err.mid(run.err.indexOf(": ") + 2).chopped(1), QString::fromLocal8Bit(error.toLocal8Bit()));
        QCOMPARE(readBookFile(folder.path()), bookFileBytes(Book));
    }

    // The book's folder cannot be made, since a file stands where one of its folders should
    // be: the line says why, and that the book has none of the contacts.
    void bookFolderThatCannotBeMade()
    {
        QTemporaryDir folder;
        writeFileBytes(folder.filePath("in.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n");
        // A file named "books" blocks the folder books/Ann, so the import cannot create the book's
        // folder.
        writeFileBytes(folder.filePath("books"), "a file, not a folder");
        const Run run = runProgram({"--import", "in.vcf", "--book", "books/Ann/PhoneBook.dat"}, folder.path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, "");
        QVERIFY2(isOneErrorLine(run.err), qPrintable(run.err));
        const QString line = run.err.mid(run.err.indexOf(": ") + 2);
        // The folder is named with the system's separators, and the system's reason follows the
        // colon.
        QVERIFY2(line.startsWith(QStringLiteral("The phone book could not be saved: the folder \"%1\" could not be "
                                                "created: ")
                                     .arg(QDir::toNativeSeparators(folder.filePath("books/Ann")))),
                 qPrintable(line));
        // The reason is joined so that no full stop is left before the semicolon.
        QVERIFY2(line.endsWith("; nothing was imported.\n") && !line.contains(".;"), qPrintable(line));
        QCOMPARE(readFileBytes(folder.filePath("books")), "a file, not a folder");
    }

    // Where no book is yet, an export and a refused import leave nothing but what was asked for.
    void noBookFileLeftBehind()
    {
        QTemporaryDir folder;
        QDir(folder.path()).mkdir("empty");
        // A folder without a book reads as a new book, whose one blank entry is skipped.
        Run run = runProgram({"--export", "out.vcf", "--book", "empty"}, folder.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, "Exported 0 entries to out.vcf. Skipped 1 empty entry.\n");
        // Hidden entries count too, so no book, lock or temporary file may be left by the export.
        QCOMPARE(QDir(folder.filePath("empty")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

        writeFileBytes(folder.filePath("in.vcf"), "BEGIN:VCARD\nFN:\xce\xa9\nEND:VCARD\n");
        // The card's name cannot be stored and no --unstorable is given, so the import is refused.
        run = runProgram({"--import", "in.vcf", "--book", "empty"}, folder.path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QDir(folder.filePath("empty")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void unstorableCharactersStoredAsAsked_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QByteArray>("stored"); // the name in the book's file
        // The last character has no nearest letter, so it is stored as "?" under both choices; the
        // byte \xd3 is storable and passes unchanged.
        QTest::newRow("nearest") << "--unstorable=nearest" << QByteArray("Lodz, \xd3la ?");
        QTest::newRow("question-mark") << "--unstorable=question-mark" << QByteArray("?od?, \xd3la ?");
    }
    void unstorableCharactersStoredAsAsked()
    {
        QFETCH(QString, choice);
        QTemporaryDir folder;
        writeBookFile(folder.path(), bookFileBytes(Book));
        // The name is UTF-8: two characters the book cannot store, one it can, and one with no
        // nearest letter.
        writeFileBytes(folder.filePath("in.vcf"), "BEGIN:VCARD\nFN:\xc5\x81od\xc5\xba, \xc3\x93la \xce\xa9\nEND:VCARD\n");
        const Run run = runProgram({"--import", "in.vcf", choice, "--book", "."}, folder.path());
        QCOMPARE(run.err, "");
        QCOMPARE(run.exitCode, 0);
        const QVector<PhoneEntry> entries = entriesOfFile(readBookFile(folder.path()));
        // The three entries already there, plus the one imported.
        QCOMPARE(entries.size(), Book.size() + 1);
        QFETCH(QByteArray, stored);
        QCOMPARE(entries.last().Name, QString::fromLatin1(stored));
    }

    // A name read from a file reaches the terminal with its control characters shown, not obeyed.
    void namesEscapedInMessages()
    {
        QTemporaryDir folder;
        writeBookFile(folder.path(), bookFileBytes(Book));
#ifdef Q_OS_WIN
        // The book is written first, so the skip leaves only the temporary folder behind.
        QSKIP("Windows file names hold no control characters");
#endif
        writeFileBytes(folder.filePath("in\x1b[2J.vcf"), "BEGIN:VCARD\nFN:A\nEND:VCARD\n");
        const Run run = runProgram({"--import", "in\x1b[2J.vcf", "--book", "."}, folder.path());
        QCOMPARE(run.exitCode, 0);
        // The ESC byte in the file name is printed as the four characters \x1b, so the terminal
        // never receives it.
        QCOMPARE(run.out, "Imported 1 contact from in\\x1b[2J.vcf.\n");
    }

    void bookThatIsNoBook()
    {
        QTemporaryDir folder;
        writeFileBytes(folder.filePath("notes.txt"), "x");
        // --book names a plain file that is neither a folder nor a PhoneBook.dat.
        const Run run = runProgram({"--export", "x.vcf", "--book", "notes.txt"}, folder.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(isOneErrorLine(run.err), qPrintable(run.err));
        QVERIFY(run.err.contains("--book names a folder or its PhoneBook.dat, not notes.txt."));
        // The refusal comes before any export file is made.
        QVERIFY(!QFileInfo::exists(folder.filePath("x.vcf")));
    }
};

// No GUI application is needed, since only the started program does the work; programPath looks
// for it beside this test's executable.
QTEST_GUILESS_MAIN(TestContactCommands)
#include "test_contact_commands.moc"
