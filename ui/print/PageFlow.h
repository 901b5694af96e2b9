#pragma once

#include <deque>
#include <vector>

// What goes on which page of a printout: blocks of lines (an entry, a part of an entry) laid
// in columns down the pages, one block after another in their order. A block goes whole
// into a column, with a gap before it (where a rule goes) unless it heads the column; one
// that does not fit in what is left of the column starts the next column, or the next
// page. Only a block taller than a column is split: it starts at the top of a column from
// which the page holds it, or of a new page when none does; one taller than a whole page
// starts where it is and runs over to the pages after. Heights are in the printer's units; nothing here measures
// or draws, so the layout is the same for the preview, the printer and the PDF.
//
// Pages come out as soon as nothing more can go on them, so a printout of any length
// holds one page at a time.
class PageFlow
{
public:
    struct Piece
    {
        int block;
        int firstLine;
        int lines;
        int column;
        int top;          // from the top of the column
        bool ruleAbove;   // a block after another in the same column
    };
    struct Page
    {
        int number; // from 1
        std::vector<Piece> pieces;
    };

    PageFlow(int columnHeight, int columns, int gap);

    // The next block, as the heights of its lines.
    void add(const std::vector<int> &lineHeights);
    // After the last block: the page that holds it is done too.
    void finish();

    bool hasPage() const { return !done_.empty(); }
    Page takePage();

    // The first block that a page still to come may hold; the blocks before it are done.
    int firstOpenBlock() const { return open_.pieces.empty() ? blocks_ : open_.pieces.front().block; }

private:
    void nextColumn();
    void nextPage();

    int columnHeight_;
    int columns_;
    int gap_;
    int blocks_ = 0;
    int column_ = 0;
    int used_ = 0; // of the column, from its top
    Page open_{1, {}};
    std::deque<Page> done_;
};
