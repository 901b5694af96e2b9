/*
 * Tests PhoneBookStore: appending and removing entries, what these do to the stored last index,
 * the MaxEntries limit, and SortByName. Books are built by bookOf as if loaded from a file, with
 * each entry's texts numbered by its first position, so a sort or removal shows where each whole
 * entry went. SortByName is held to the order of exchangeSorted, kept in this file, including the
 * order of equal names. That is checked on chosen rows and on 3000 random books.
 */
#include "BookFixture.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The number i in each text marks where the entry started, so it can be found again after entries
// move.
PhoneEntry entryOf(const QString &name, int i)
{
    return {name, QStringLiteral("address %1").arg(i), QStringLiteral("notes %1").arg(i),
            QStringLiteral("phones %1").arg(i)};
}

// A book as loaded from a file that holds entries of these names, with their texts numbered.
PhoneBookStore bookOf(const QStringList &names)
{
    QVector<PhoneEntry> entries;
    for (int i = 0; i < names.size(); ++i)
        entries.append(entryOf(names[i], i));
    return bookOfLoadedEntries(entries);
}

QStringList namesOf(const PhoneBookStore &book)
{
    QStringList names;
    for (int i = 0; i < book.EntryCount(); ++i)
        names.append(book.NameAt(i));
    return names;
}

// The exchange sort exactly as the book has always been sorted, kept here as the reference.
QVector<PhoneEntry> exchangeSorted(QVector<PhoneEntry> entries)
{
    // For each position i, any later entry with a smaller name is swapped into i. The comparison
    // is strict, yet equal names can still change order: {"B","B","A"} swaps A with the first B at
    // j = 2, which gives A, B(notes 1), B(notes 0). QString::compare with no other argument
    // compares UTF-16 code units, case included.
    for (int i = 0; i < entries.size(); ++i)
        for (int j = i + 1; j < entries.size(); ++j)
            if (QString::compare(entries[i].Name, entries[j].Name) > 0)
                std::swap(entries[i], entries[j]);
    return entries;
}

} // namespace

class TestPhoneBookStore : public QObject
{
    Q_OBJECT

private slots:
    void appendToFreshBookSetsLastIndexAndKeepsBlankEntry()
    {
        PhoneBookStore book;
        QString problem;
        // Empty bytes parse to a book of one blank entry with last index 0. One append then gives
        // two entries and last index 1, so the last index is the entry count minus one.
        QVERIFY(ParseBook(QByteArray(), book, &problem)); // a missing or empty file
        QCOMPARE(book.LastIndexValue(), 0);
        QVERIFY(book.AppendEntry());
        QCOMPARE(book.LastIndex(), std::optional<qint16>(1));
        QCOMPARE(book.EntryCount(), 2);
        QCOMPARE(book.EntryAt(0), PhoneEntry{});
        QCOMPARE(book.EntryAt(1), PhoneEntry{});
        // Appending a blank entry leaves BookChanged false.
        QVERIFY(!book.BookChanged);
    }

    void appendKeepsExistingTexts()
    {
        PhoneBookStore book = bookOf({"A", "B"});
        const auto before = entriesOf(book);
        QVERIFY(book.AppendEntry());
        QCOMPARE(entriesOf(book).mid(0, 2), before);
        QCOMPARE(book.EntryAt(2), PhoneEntry{});
    }

    void appendRefusesPastTheLimit()
    {
        // Starting from MaxEntries − 1 entries, one append reaches the limit. Last index 32766
        // with EntryCount equal to MaxEntries means the limit is 32767 entries.
        PhoneBookStore book = bookOf(QStringList(MaxEntries - 1, QString()));
        QVERIFY(book.AppendEntry());
        QCOMPARE(int(*book.LastIndex()), 32766);
        QVERIFY(book.IsFull());
        QVERIFY(!book.AppendEntry());
        QCOMPARE(int(*book.LastIndex()), 32766);
        QCOMPARE(book.EntryCount(), MaxEntries);
    }

    void removeEntryAt_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first") << 0 << QStringList{"B", "C"};
        QTest::newRow("middle") << 1 << QStringList{"A", "C"};
        QTest::newRow("last") << 2 << QStringList{"A", "B"};
    }
    void removeEntryAt()
    {
        QFETCH(int, index);
        QFETCH(QStringList, left);
        PhoneBookStore book = bookOf({"A", "B", "C"});
        // Keeps an entry that is not being removed: entry 2 when the first is removed, otherwise
        // entry 0.
        const PhoneEntry survivor = book.EntryAt(index == 0 ? 2 : 0);
        book.RemoveEntryAt(index);
        QCOMPARE(namesOf(book), left);
        QCOMPARE(book.LastIndex(), std::optional<qint16>(1));
        QVERIFY(entriesOf(book).contains(survivor)); // whole entries move, not just names
    }

    void removeDownToOneLeavesLastIndexSetToZero()
    {
        PhoneBookStore book = bookOf({"A", "B"});
        book.RemoveEntryAt(1);
        QCOMPARE(book.LastIndex(), std::optional<qint16>(0));
        QCOMPARE(namesOf(book), QStringList{"A"});
    }

    void sortByName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("ordinal, empty first, capitals before small letters")
            << QStringList{"delta", "Echo", "", "alpha", "Bravo"} << QStringList{"", "Bravo", "Echo", "alpha", "delta"};
        // The order follows the UTF-16 values U+005A < U+00C9 < U+0152, whatever bytes the file
        // stores for them.
        QTest::newRow("code points, not file bytes")
            << QStringList{"\u0152uvre", "\u00C9clair", "Zulu"} << QStringList{"Zulu", "\u00C9clair", "\u0152uvre"};
        QTest::newRow("prefix is smaller") << QStringList{"Abc", "Ab", "A"} << QStringList{"A", "Ab", "Abc"};
        QTest::newRow("single entry") << QStringList{"only"} << QStringList{"only"};
    }
    void sortByName()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        PhoneBookStore book = bookOf(names);
        book.SortByName();
        QCOMPARE(namesOf(book), sorted);
        // The number is looked up with indexOf, which finds the first match, so this check needs
        // every name in a row to be different.
        for (const PhoneEntry &entry : entriesOf(book)) // each name keeps its own texts
            QCOMPARE(entry.Phones, QStringLiteral("phones %1").arg(names.indexOf(entry.Name)));
    }

    void sortSwapsEqualNamesAsTheExchangeSortDoes()
    {
        PhoneBookStore book = bookOf({"B", "B", "A"}); // the first B has notes 0, the second notes 1
        book.SortByName();
        QCOMPARE(namesOf(book), (QStringList{"A", "B", "B"}));
        QCOMPARE(book.EntryAt(1).Notes, QStringLiteral("notes 1"));
        QCOMPARE(book.EntryAt(2).Notes, QStringLiteral("notes 0"));
    }

    // Loaded names and the editor's are compared alike, as UTF-16 code units: the euro sign,
    // byte 80 in the file, comes after y diaeresis, byte FF.
    void sortComparesLoadedAndNewNamesAsCodeUnits()
    {
        // The three appended entries continue the numbering at 4–6. The appended ÿ ties with the
        // loaded one, so the order of a tie between a loaded entry and an editor-made one is
        // checked too.
        PhoneBookStore book = bookOf({"\u20AC", "\u00FF", "Z", "\u0152uvre"});
        book.AppendEntry(entryOf("\u03A9", 4));
        book.AppendEntry(entryOf("\u00C9clair", 5));
        book.AppendEntry(entryOf("\u00FF", 6));
        const QVector<PhoneEntry> expected = exchangeSorted(entriesOf(book));
        book.SortByName();
        QCOMPARE(namesOf(book), (QStringList{"Z", "\u00C9clair", "\u00FF", "\u00FF", "\u0152uvre", "\u03A9", "\u20AC"}));
        QCOMPARE(entriesOf(book), expected);
    }

    void sortLeavesUnsetLastIndexAndBookChangedAlone()
    {
        PhoneBookStore book;
        QString problem;
        // These bytes parse to a single entry "x" whose last index has no value. SortByName must
        // leave it without one.
        QVERIFY(ParseBook(QByteArray("-09/22/00-") + fromHex("00 00") + storedText("x") + fromHex("00 00 00 00 00 00"),
                          book, &problem));
        book.BookChanged = true;
        book.SortByName();
        QVERIFY(!book.LastIndex().has_value());
        QVERIFY(book.BookChanged);
        QCOMPARE(namesOf(book), QStringList{"x"});
    }

    // The fast sort must give the exchange sort's order, ties included, on any book.
    void sortMatchesExchangeSort_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all equal") << QStringList(7, "same");
        QTest::newRow("reverse") << QStringList{"g", "f", "e", "d", "c", "b", "a"};
        QTest::newRow("alternating") << QStringList{"b", "a", "b", "a", "b", "a", "b", "a"};
        QTest::newRow("ties behind smaller names") << QStringList{"c", "b", "c", "a", "c", "b", "a", "c", "c"};
    }
    void sortMatchesExchangeSort()
    {
        QFETCH(QStringList, names);
        PhoneBookStore book = bookOf(names);
        const QVector<PhoneEntry> expected = exchangeSorted(entriesOf(book));
        book.SortByName();
        QCOMPARE(entriesOf(book), expected);
    }

    void sortMatchesExchangeSortOnRandomBooks()
    {
        // A fixed seed means every run sorts the same books.
        QRandomGenerator random(20261212);
        for (int round = 0; round < 3000; ++round) {
            // The first 2500 rounds use books of up to 40 entries and the last 500 up to 300.
            const int size = 1 + random.bounded(round < 2500 ? 40 : 300);
            // Every third round draws from at most 3 letters, so ties are frequent.
            const int distinct = 1 + random.bounded(round % 3 == 0 ? 3 : 12);
            QStringList names;
            for (int i = 0; i < size; ++i)
                names.append(QString(QChar(u'a' + random.bounded(distinct))));
            PhoneBookStore book = bookOf(names);
            const QVector<PhoneEntry> expected = exchangeSorted(entriesOf(book));
            book.SortByName();
            if (entriesOf(book) != expected)
                QFAIL(qPrintable(QStringLiteral("order differs for names %1").arg(names.join(' '))));
        }
    }
};

QTEST_APPLESS_MAIN(TestPhoneBookStore)
#include "test_phone_book_store.moc"
