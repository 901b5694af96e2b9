/*
 * Tests BookSearch in two ways: whether one entry matches a search text, and the walk over a
 * book's entries from the selected one, going round the end. Each row of findsAsAPersonReads gives
 * the field where the match should fall and the text it should cover. It is run on a book made in
 * the editor and, when the code page can store the characters, on a book loaded from file bytes,
 * and both must give the same answer. findFrom must advance `next` and reduce `left` through its
 * arguments, because the test loops never change either one themselves.
 */
#include "BookFixture.h"

#include "book/BookSearch.h"

#include <QtTest>

namespace {

// Turns the field of a match into the spelling used in the "text" column, so a mismatch is
// reported by name. Any value outside the four enumerators gives "".
const char *nameOf(EntryText text)
{
    switch (text) {
    case EntryText::Name: return "name";
    case EntryText::Phones: return "phones";
    case EntryText::Address: return "address";
    case EntryText::Notes: return "notes";
    }
    return "";
}

} // namespace

class TestBookSearch : public QObject
{
    Q_OBJECT

private slots:
    void findsAsAPersonReads_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<PhoneEntry>("entry"); // name, address, notes, phones
        QTest::addColumn<QString>("text");     // where the match is, or empty for none
        QTest::addColumn<QString>("matched");  // what it covers there

        // Each text has several CR LF lines. They hold an umlaut, a sharp s, the œ ligature, and
        // phone numbers written with parentheses, a plus sign, spaces and a hyphen.
        const PhoneEntry anna{QStringLiteral("Anna Müller"), QStringLiteral("Hauptstraße 5\r\nZürich"),
                              QStringLiteral("Café on Thursdays\r\nœuvre complète"),
                              QStringLiteral("Home (555) 0142\r\nWork +1 555 0199\r\nFax 555-0142")};
        QTest::newRow("part of the name") << "müll" << false << anna << "name" << "Müll";
        QTest::newRow("capitals alike") << "ANNA" << false << anna << "name" << "Anna";
        QTest::newRow("match case refuses other capitals") << "ANNA" << true << anna << "" << "";
        QTest::newRow("match case finds the same capitals") << "Anna M" << true << anna << "name" << "Anna M";
        QTest::newRow("without the accent") << "muller" << false << anna << "name" << "Müller";
        QTest::newRow("accent in the search only") << "Ánna" << false << anna << "name" << "Anna";
        QTest::newRow("match case still ignores accents") << "Muller" << true << anna << "name" << "Müller";
        QTest::newRow("ss for sharp s") << "hauptstrasse" << false << anna << "address" << "Hauptstraße";
        QTest::newRow("sharp s for ss") << "straße 5" << false << anna << "address" << "straße 5";
        // The match is widened to the whole ß, because "ss" is only half of its folded form.
        QTest::newRow("half of a sharp s") << "sse" << false << anna << "address" << "ße";
        QTest::newRow("oe for the ligature") << "oeuvre" << false << anna << "notes" << "œuvre";
        // Only digits are typed, so separators are skipped. The covered text starts at the first
        // matched digit, which leaves the opening parenthesis out: "5550142" in "Home (555) 0142"
        // covers "555) 0142".
        QTest::newRow("digits alone") << "5550142" << false << anna << "phones" << "555) 0142";
        QTest::newRow("digits as typed with separators") << "555-0199" << false << anna << "phones" << "555 0199";
        // The leading plus is not part of the covered text.
        QTest::newRow("international form") << "+1 555 0199" << false << anna << "phones" << "1 555 0199";
        QTest::newRow("digits not in that order") << "5550143" << false << anna << "" << "";
        QTest::newRow("digits do not run over a line break") << "01425" << false << anna << "" << "";
        // A search holding letters is matched as text, so its separators must appear as typed.
        QTest::newRow("a mixed text keeps its separators") << "home (555)" << false << anna << "phones" << "Home (555)";
        QTest::newRow("nothing at all") << "xylophone" << false << anna << "" << "";
        QTest::newRow("blanks alone look for nothing") << "   " << false << anna << "" << "";

        const PhoneEntry typography{QStringLiteral("Seán O’Brien"), QStringLiteral("12 Ørsted Vej"), QString(),
                                    QStringLiteral("555–0142")};
        QTest::newRow("typewriter apostrophe") << "o'brien" << false << typography << "name" << "O’Brien";
        QTest::newRow("o for o with stroke") << "orsted" << false << typography << "address" << "Ørsted";
        QTest::newRow("digits over an en dash") << "5550142" << false << typography << "phones" << "555–0142";

        const PhoneEntry decomposed{QStringLiteral("Rene\u0301e"), QString(), QString(), QString()};
        // The combining acute accent follows its base letter, so a match ending on that e also
        // covers the accent.
        QTest::newRow("combining accent goes with its letter") << "rene" << false << decomposed << "name" << "Rene\u0301";
    }

    void findsAsAPersonReads()
    {
        QFETCH(QString, what);
        QFETCH(bool, matchCase);
        QFETCH(PhoneEntry, entry);
        QFETCH(QString, text);
        QFETCH(QString, matched);

        const BookSearch search(what, matchCase);
        // The four texts are joined and checked together. A single character the code page lacks
        // drops the loaded form of the row.
        const bool storable = AnsiCodePage::canEncode(entry.Name + entry.Address + entry.Notes + entry.Phones);
        PhoneBookStore loaded = bookOfLoadedEntries({entry});
        // Loaded, it is searched in the file's bytes; made by the editor, in Unicode.
        PhoneBookStore made = bookOfNewEntries({entry});
        // The editor's book is searched first, then the loaded one. The label in `form` tells
        // which one failed.
        for (PhoneBookStore *book : {&made, &loaded}) {
            if (book == &loaded && !storable)
                continue; // the file cannot hold these characters
            const std::optional<TextMatch> found = search.matchEntry(*book, 0);
            const QString form = book == &made ? QStringLiteral("the editor's entry") : QStringLiteral("a loaded entry");
            if (text.isEmpty()) {
                QVERIFY2(!found, qPrintable(form));
                continue;
            }
            QVERIFY2(found, qPrintable(form));
            QCOMPARE(nameOf(found->text), text);
            // from and length are checked against the entry's Unicode text even for the loaded
            // book, so a match found in file bytes must report its offsets in that text's UTF-16
            // units.
            QCOMPARE(TextOf(entry, found->text).mid(found->from, found->length), matched);
        }
    }

    // From the entry after the selected one, round the end of the book, the selected one last.
    void findsFromTheNextEntryRound_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<QList<int>>("found"); // the entries found by one search after another

        QTest::newRow("down") << 1 << false << QList<int>{3, 0, 3};
        QTest::newRow("down from the last") << 3 << false << QList<int>{0, 3, 0};
        QTest::newRow("up") << 1 << true << QList<int>{0, 3, 0};
        QTest::newRow("up from the first") << 0 << true << QList<int>{3, 0, 3};
        QTest::newRow("no selection, down") << -1 << false << QList<int>{0, 3};
    }

    void findsFromTheNextEntryRound()
    {
        QFETCH(int, selected);
        QFETCH(bool, backward);
        QFETCH(QList<int>, found);

        // Only entry 0 (its name) and entry 3 (its notes) contain "smith". Going down from 1, the
        // walk skips 2 and finds 3. The next search wraps to 0, then finds 3 again.
        const PhoneBookStore book = bookOfLoadedEntries({{QStringLiteral("Smith"), {}, {}, {}},
                                                {QStringLiteral("Jones"), {}, {}, {}},
                                                {QStringLiteral("Brown"), {}, {}, {}},
                                                {QStringLiteral("Jo"), {}, QStringLiteral("Smith's neighbour"), {}}});
        const BookSearch search(QStringLiteral("smith"), false);
        int next = selected;
        for (const int expected : found) {
            // `left` is reset before each search, so each search may visit every entry once, with
            // the selected one last.
            int left = book.EntryCount();
            // The last argument caps how many entries one call examines. Passing the whole count
            // finishes each search in a single call.
            const std::optional<EntryMatch> match = search.findFrom(book, next, left, backward, book.EntryCount());
            QVERIFY(match);
            QCOMPARE(match->entry, expected);
        }
    }

    // A long search goes in steps; the walk carries over and ends after every entry once.
    void findsInSteps()
    {
        QVector<PhoneEntry> entries(100, PhoneEntry{QStringLiteral("Someone"), {}, {}, {}});
        entries[42].Notes = QStringLiteral("the needle");
        const PhoneBookStore book = bookOfLoadedEntries(entries);
        const BookSearch search(QStringLiteral("needle"), false);
        // `next` = 50 acts as the selection, so the walk begins at entry 51.
        int next = 50, left = book.EntryCount(), steps = 0;
        std::optional<EntryMatch> match;
        while (!match && left > 0) {
            // `left` carries over between calls, and each call examines at most 7 entries.
            match = search.findFrom(book, next, left, false, 7);
            ++steps;
        }
        QVERIFY(match);
        QCOMPARE(match->entry, 42);
        QCOMPARE(steps, 14); // 49 entries to the end, 43 from the start: 92 in steps of 7

        const BookSearch missing(QStringLiteral("haystack"), false);
        next = 0, left = book.EntryCount(), steps = 0;
        while (left > 0) {
            QVERIFY(!missing.findFrom(book, next, left, false, 7));
            ++steps;
        }
        // All 100 entries are walked, starting at 1 and ending at 0, 7 at a time: 100 / 7 rounds
        // up to 15 calls before `left` reaches 0.
        QCOMPARE(steps, 15);
    }
};

QTEST_GUILESS_MAIN(TestBookSearch)
#include "test_book_search.moc"
