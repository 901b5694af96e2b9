// The names of a replacement's temporary files: made, marked and told apart from every
// other name, as both systems' replacements use them.

#include "platform/TemporaryName_p.h"

#include <QtTest>

namespace {

// Marks the identity as existing, so that it differs from the default FileIdentity{} that the row
// "nothing to look at" expects isMarked to refuse.
FileIdentity identityOf(quint64 volume, quint64 fileIndex)
{
    FileIdentity identity;
    identity.exists = true;
    identity.volume = volume;
    identity.fileIndex = fileIndex;
    return identity;
}

const QString Book = QStringLiteral("PhoneBook.dat");
// Shared by most rows: the rows that change the volume or the file index by one still see the
// right form but no longer the right mark.
const FileIdentity Written = identityOf(2049, 131);
// The mark of random part "0123abcd" for the book with that identity (on POSIX its folder's):
// the first eight bytes of SHA-256 over "Tavorine temporary file", the random part,
// "2049:131/" and the book's name in UTF-8 (worked out with Python's hashlib).
const QString WrittenName = QStringLiteral(".PhoneBook.dat.tavorine-0123abcd-eb41f692fe4b5181.tmp");

} // namespace

// QTest::addColumn and QFETCH only carry types that Qt's metatype system knows, so without this
// the FileIdentity columns below would not compile.
Q_DECLARE_METATYPE(FileIdentity)

class TestTemporaryName : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a book's name, a random part and an identity, with the two names expected for
    // them: the unmarked one and the marked one.
    void aNewNameCarriesTheMarkOfItsFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("random");
        QTest::addColumn<FileIdentity>("identity");
        QTest::addColumn<QString>("unmarked");
        QTest::addColumn<QString>("marked");

        QTest::newRow("the book") << Book << "0123abcd" << Written
                                  << ".PhoneBook.dat.tavorine-0123abcd.tmp" << WrittenName;
        // Puts the largest 64-bit volume into the identity, so its text takes its widest form and
        // the mark has to differ from the book row's.
        QTest::newRow("the largest numbers") << Book << "ffffffff" << identityOf(~quint64(0), 1)
                                             << ".PhoneBook.dat.tavorine-ffffffff.tmp"
                                             << ".PhoneBook.dat.tavorine-ffffffff-86771d830a22c55c.tmp";
        // A POSIX name in bytes that are no UTF-8, one character for each byte.
        QTest::newRow("bytes of any encoding") << QString::fromLatin1("B\xF6\xFF.dat") << "0123abcd" << Written
                                               << QString::fromLatin1(".B\xF6\xFF.dat.tavorine-0123abcd.tmp")
                                               << QString::fromLatin1(".B\xF6\xFF.dat.tavorine-0123abcd-8b72c040b928075a.tmp");
    }
    void aNewNameCarriesTheMarkOfItsFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, random);
        QFETCH(FileIdentity, identity);
        QFETCH(QString, unmarked);
        QFETCH(QString, marked);
        QCOMPARE(TemporaryName::unmarked(fileName, random), unmarked);
        QCOMPARE(TemporaryName::marked(fileName, random, identity), marked);
        // Checks how a marked name is built: '.', the book's name, ".tavorine-", the random part,
        // then 21 characters, which are '-' (1), sixteen hex digits (16) and ".tmp" (4). Latin-1
        // keeps one byte per character, so the row of bytes that are not UTF-8 compares byte for
        // byte.
        QCOMPARE(TemporaryName::marked(fileName, random, identity).toLatin1(),
                 '.' + fileName.toLatin1() + ".tavorine-" + random.toLatin1() + marked.right(21).toLatin1());
        // A name made for a book must be recognised under both systems' rules, and its unmarked
        // form must never pass for a marked one under either.
        for (const Qt::CaseSensitivity names : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            QVERIFY(TemporaryName::hasMarkedForm(marked, fileName, names));
            QVERIFY(TemporaryName::isMarked(marked, fileName, identity, names));
            QVERIFY(!TemporaryName::hasMarkedForm(unmarked, fileName, names));
            QVERIFY(!TemporaryName::isMarked(unmarked, fileName, identity, names));
        }
    }

    // hasMarkedForm only looks at the shape of a name, while isMarked also works out the mark
    // again from the book's name and the identity, so some rows expect the first to pass and the
    // second to fail.
    void onlyAWritersOwnFileIsMarked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileIdentity>("identity");
        QTest::addColumn<Qt::CaseSensitivity>("names");
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("marked");

        // Adds a row once for each system when its outcome does not depend on case: case-sensitive
        // for POSIX and case-insensitive for Windows.
        const auto both = [](const char *row, const QString &name, const FileIdentity &identity, bool form,
                             bool marked) {
            QTest::addRow("%s, POSIX", row) << name << identity << Qt::CaseSensitive << form << marked;
            QTest::addRow("%s, Windows", row) << name << identity << Qt::CaseInsensitive << form << marked;
        };
        both("the writer's own file", WrittenName, Written, true, true);
        both("brought from another folder or file: another number", WrittenName, identityOf(2049, 132), true, false);
        both("brought from another volume", WrittenName, identityOf(2050, 131), true, false);
        // A default-constructed identity: a name of the right form gets no mark from it.
        both("nothing to look at", WrittenName, FileIdentity{}, true, false);
        // Sixteen digits of the right form that are not the mark, so only isMarked can tell the
        // name apart.
        both("a user's file of that form", ".PhoneBook.dat.tavorine-0123abcd-0000000000000000.tmp", Written, true,
             false);
        // The mark is worked out over the random part too, so changing the random part's last
        // digit makes the old mark fail.
        both("another random part under the mark", ".PhoneBook.dat.tavorine-0123abce-eb41f692fe4b5181.tmp", Written,
             true, false);
        both("the name before its mark", ".PhoneBook.dat.tavorine-0123abcd.tmp", Written, false, false);
        both("another file's temporary", ".Other.dat.tavorine-0123abcd-eb41f692fe4b5181.tmp", Written, false, false);
        both("the book itself", Book, Written, false, false);
        both("without the leading dot", "PhoneBook.dat.tavorine-0123abcd-eb41f692fe4b5181.tmp", Written, false, false);
        // Hex digits must be lower case even where names ignore case. In the Windows rows below,
        // only the book's name and the fixed text may change case.
        both("capital hexadecimal digits", ".PhoneBook.dat.tavorine-0123ABCD-EB41F692FE4B5181.tmp", Written, false,
             false);
        both("a random part one digit short", ".PhoneBook.dat.tavorine-0123abc-eb41f692fe4b5181.tmp", Written, false,
             false);
        // The random part must be exactly 8 digits and the mark exactly 16; one digit more or
        // fewer fails the form.
        both("a mark one digit long", ".PhoneBook.dat.tavorine-0123abcd-eb41f692fe4b51810.tmp", Written, false, false);
        both("no dash before the mark", ".PhoneBook.dat.tavorine-0123abcd_eb41f692fe4b5181.tmp", Written, false, false);
        // The name must begin with '.' and the book's name, not merely end with that text.
        both("a name that only ends so", "x.PhoneBook.dat.tavorine-0123abcd-eb41f692fe4b5181.tmp", Written, false,
             false);
        // Windows names the same file in any case; POSIX names another.
        QTest::newRow("the book's name in other case, POSIX")
            << ".phonebook.DAT.tavorine-0123abcd-eb41f692fe4b5181.tmp" << Written << Qt::CaseSensitive << false << false;
        // Under Windows rules the name matches and is marked, because isMarked works out the mark
        // from the book's name it is given, not from the text in the temporary's name.
        QTest::newRow("the book's name in other case, Windows")
            << ".phonebook.DAT.tavorine-0123abcd-eb41f692fe4b5181.tmp" << Written << Qt::CaseInsensitive << true << true;
        QTest::newRow("the ending in capitals, POSIX")
            << ".PhoneBook.dat.TAVORINE-0123abcd-eb41f692fe4b5181.TMP" << Written << Qt::CaseSensitive << false << false;
        QTest::newRow("the ending in capitals, Windows")
            << ".PhoneBook.dat.TAVORINE-0123abcd-eb41f692fe4b5181.TMP" << Written << Qt::CaseInsensitive << true << true;
    }
    void onlyAWritersOwnFileIsMarked()
    {
        QFETCH(QString, name);
        QFETCH(FileIdentity, identity);
        QFETCH(Qt::CaseSensitivity, names);
        QFETCH(bool, form);
        QFETCH(bool, marked);
        QCOMPARE(TemporaryName::hasMarkedForm(name, Book, names), form);
        QCOMPARE(TemporaryName::isMarked(name, Book, identity, names), marked);
    }

    // A name too long to leave room for the rest is cut short in the temporary's, which then
    // takes the longest name the systems allow; the mark, drawn from the whole name, tells
    // two such names apart.
    void aLongNameIsCutButItsMarkStillFits_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("temporaryLength");
        // A name of 215 gives 1 + 215 + 10 (".tavorine-") + 8 + 21 = 255. Longer names are cut to
        // 215, so they also give 255. A name of 13 gives 1 + 13 + 10 + 8 + 21 = 53.
        QTest::newRow("the longest name that is kept whole") << 215 << 255;
        QTest::newRow("one byte more") << 216 << 255;
        QTest::newRow("the longest name of a file") << 255 << 255;
        QTest::newRow("a short name") << 13 << 53;
    }
    void aLongNameIsCutButItsMarkStillFits()
    {
        QFETCH(int, length);
        QFETCH(int, temporaryLength);
        // The two names differ only in their last character. Past 215 that character is cut from
        // the temporary's name, so only the mark can tell fileName's temporary from other's.
        const QString fileName = QString(length - 1, QLatin1Char('n')) + QLatin1Char('a');
        const QString other = QString(length - 1, QLatin1Char('n')) + QLatin1Char('b');
        const QString name = TemporaryName::marked(fileName, "0123abcd", Written);
        QCOMPARE(name.size(), temporaryLength);
        // left(215) returns the whole name when it is shorter, so this prefix holds for each row.
        QVERIFY(name.startsWith(QLatin1Char('.') + fileName.left(215) + ".tavorine-0123abcd-"));
        QVERIFY(TemporaryName::isMarked(name, fileName, Written, Qt::CaseSensitive));
        // Whatever is cut, the wildcard pattern must still find the temporary's name.
        QVERIFY(QRegularExpression(QRegularExpression::wildcardToRegularExpression(TemporaryName::pattern(fileName)))
                    .match(name)
                    .hasMatch());
        QVERIFY(!TemporaryName::isMarked(name, other, Written, Qt::CaseSensitive));
    }

    void theSearchPatternFindsEveryTemporaryName()
    {
        // The wildcard covers both the marked and the unmarked forms, and never matches the book's
        // own name.
        const QString pattern = TemporaryName::pattern(Book);
        QCOMPARE(pattern, QStringLiteral(".PhoneBook.dat.tavorine-*.tmp"));
        const QRegularExpression search(QRegularExpression::wildcardToRegularExpression(pattern));
        QVERIFY(search.match(WrittenName).hasMatch());
        QVERIFY(search.match(TemporaryName::unmarked(Book, "0123abcd")).hasMatch());
        QVERIFY(!search.match(Book).hasMatch());
    }

    void randomPartsAreEightLowerHexDigitsThatDiffer()
    {
        const QRegularExpression digits(QStringLiteral("^[0-9a-f]{8}$"));
        QSet<QString> seen;
        for (int i = 0; i < 100; ++i) {
            const QString random = TemporaryName::newRandom();
            QVERIFY2(digits.match(random).hasMatch(), qPrintable(random));
            seen.insert(random);
        }
        // Allows a few repeats among the 100 draws, so one rare collision does not fail the test.
        QVERIFY(seen.size() > 90);
    }
};

// Runs the tests without creating a QApplication object.
QTEST_APPLESS_MAIN(TestTemporaryName)
#include "test_temporary_name.moc"
