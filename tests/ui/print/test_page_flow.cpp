/*
 * Tests PageFlow, which places blocks of lines, given as line heights, into columns of fixed
 * height, several columns to a page. laidOut adds the blocks one at a time and takes every page
 * the flow offers after each add. It then calls finish and takes the last pages, writing each page
 * as a string so a whole layout is compared at once. saysWhichBlocksAreDone checks firstOpenBlock
 * as pages complete.
 */
#include "ui/print/PageFlow.h"

#include <QtTest>

namespace {

// Each page as "page: block[first line+lines]@column/top" pieces, a rule before a piece as "-".
QStringList laidOut(int columnHeight, int columns, const QList<QList<int>> &blocks)
{
    // The third argument 1 matches the gap of 1 between blocks that the data's column comment
    // gives.
    PageFlow flow(columnHeight, columns, 1);
    QStringList pages;
    // Each page is written as its number and then its pieces. A block split over columns or pages
    // shows up as several pieces with different first lines.
    const auto take = [&] {
        while (flow.hasPage()) {
            const PageFlow::Page page = flow.takePage();
            QStringList pieces;
            for (const PageFlow::Piece &piece : page.pieces)
                pieces.append(QStringLiteral("%1%2[%3+%4]@%5/%6")
                                  .arg(piece.ruleAbove ? "-" : "")
                                  .arg(piece.block)
                                  .arg(piece.firstLine)
                                  .arg(piece.lines)
                                  .arg(piece.column)
                                  .arg(piece.top));
            pages.append(QStringLiteral("%1: %2").arg(page.number).arg(pieces.join(' ')));
        }
    };
    for (const QList<int> &lines : blocks) {
        flow.add(std::vector<int>(lines.begin(), lines.end()));
        take();
    }
    flow.finish();
    take();
    return pages;
}

} // namespace

class TestPageFlow : public QObject
{
    Q_OBJECT

private slots:
    void laysBlocksOut_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<QList<int>>>("blocks"); // each block's line heights, columns 10 high, gaps 1
        QTest::addColumn<QStringList>("pages");

        // Even with no blocks, finish yields page 1, and its empty piece list leaves just "1: ".
        QTest::newRow("nothing: one blank page") << 2 << QList<QList<int>>{} << QStringList{"1: "};
        // Block 0 is 2+2=4 high at top 0. Block 1 starts at 4 plus the gap, so at 5, with a rule
        // above it.
        QTest::newRow("a rule between blocks") << 2 << QList<QList<int>>{{2, 2}, {3}}
                                               << QStringList{"1: 0[0+2]@0/0 -1[0+1]@0/5"};
        QTest::newRow("what does not fit goes to the next column whole")
            << 2 << QList<QList<int>>{{4}, {4}, {2, 2}}
            << QStringList{"1: 0[0+1]@0/0 -1[0+1]@0/5 2[0+2]@1/0"};
        // Each 6 leaves 4 in its column, too little for another 6 after the gap, so the third
        // block starts page 2. The 1 then sits at 6+1=7.
        QTest::newRow("and from the last column to the next page")
            << 2 << QList<QList<int>>{{6}, {6}, {6}, {1}}
            << QStringList{"1: 0[0+1]@0/0 1[0+1]@1/0", "2: 2[0+1]@0/0 -3[0+1]@0/7"};
        QTest::newRow("a block filling the column exactly") << 1 << QList<QList<int>>{{10}, {1}}
                                                             << QStringList{"1: 0[0+1]@0/0", "2: 1[0+1]@0/0"};
        QTest::newRow("taller than a column: over both columns of a page")
            << 2 << QList<QList<int>>{{4, 4, 4, 4}, {1}}
            << QStringList{"1: 0[0+2]@0/0 0[2+2]@1/0 -1[0+1]@1/9"};
        QTest::newRow("taller than a column: on a new page when this one cannot hold it")
            << 2 << QList<QList<int>>{{1}, {4, 4, 4}}
            << QStringList{"1: 0[0+1]@0/0", "2: 1[0+2]@0/0 1[2+1]@1/0"};
        QTest::newRow("taller than a page runs over") << 1 << QList<QList<int>>{{5, 5, 5}, {1}}
                                                      << QStringList{"1: 0[0+2]@0/0", "2: 0[2+1]@0/0 -1[0+1]@0/6"};
        QTest::newRow("taller than a page starts where it is") << 1 << QList<QList<int>>{{1}, {5, 5, 5}}
                                                               << QStringList{"1: 0[0+1]@0/0 -1[0+1]@0/2", "2: 1[1+2]@0/0"};
    }

    void laysBlocksOut()
    {
        QFETCH(int, columns);
        QFETCH(QList<QList<int>>, blocks);
        QFETCH(QStringList, pages);
        QCOMPARE(laidOut(10, columns, blocks), pages);
    }

    // Only the blocks of the page still open are kept by the caller.
    void saysWhichBlocksAreDone()
    {
        // In one column the second 6 cannot follow the first (7+6=13), so block 0 is done even
        // though the page is never taken.
        PageFlow flow(10, 1, 1);
        flow.add({6});
        QCOMPARE(flow.firstOpenBlock(), 0);
        flow.add({6});
        QVERIFY(flow.hasPage());
        QCOMPARE(flow.firstOpenBlock(), 1);
        flow.finish();
        QCOMPARE(flow.firstOpenBlock(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPageFlow)
#include "test_page_flow.moc"
