// The forms of a text that the book's code page can store, for an import whose contacts hold
// characters it cannot: the nearest letters, or "?".

#include "book/StorableText.h"

#include <QtTest>

// Each row gives a text and its two storable forms. StorableWithNearestLetters puts the nearest
// letters in place of a character the code page lacks, or "?" when there are none.
// StorableWithQuestionMarks puts one "?" in place of each such character, and the emoji, two
// UTF-16 units, becomes a single "?". Characters the code page has, such as é, ß, Œ and €, stay in
// both forms.
class TestStorableText : public QObject
{
    Q_OBJECT

private slots:
    void nearestLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nearest");
        QTest::addColumn<QString>("questionMarks");
        QTest::newRow("storable as it is") << QStringLiteral("Caf\u00e9 \u00df \u0152 \u20ac") << QStringLiteral("Caf\u00e9 \u00df \u0152 \u20ac")
                                           << QStringLiteral("Caf\u00e9 \u00df \u0152 \u20ac");
        QTest::newRow("marks taken off") << QStringLiteral("\u015bwi\u0119ty \u0158\u00edha \u0103\u021b") << QStringLiteral("swiety R\u00edha at")
                                         << QStringLiteral("?wi?ty ?\u00edha ??");
        QTest::newRow("letters without marks") << QStringLiteral("\u0141\u00f3d\u017a \u0111\u0110 \u0127 \u0131 \u0142")
                                               << QStringLiteral("L\u00f3dz dD h i l") << QStringLiteral("?\u00f3d? ?? ? ? ?");
        QTest::newRow("a compatibility form") << QStringLiteral("\u01c4 \ufb01 \uff21") << QStringLiteral("DZ fi A") << QStringLiteral("? ? ?");
        QTest::newRow("no letter near") << QStringLiteral("\u03a9 \u4e2d \U0001F600") << QStringLiteral("? ? ?") << QStringLiteral("? ? ?");
    }
    // QTEST compares each result with the column of that name in the current row.
    void nearestLetters()
    {
        QFETCH(QString, text);
        QTEST(StorableWithNearestLetters(text), "nearest");
        QTEST(StorableWithQuestionMarks(text), "questionMarks");
    }
};

QTEST_GUILESS_MAIN(TestStorableText)
#include "test_storable_text.moc"
