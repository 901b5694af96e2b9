#include "ui/print/PageFlow.h"

#include <cstddef>
#include <numeric>

PageFlow::PageFlow(int columnHeight, int columns, int gap) : columnHeight_(columnHeight), columns_(columns), gap_(gap) {}

void PageFlow::nextPage()
{
    done_.push_back(std::move(open_));
    open_ = Page{done_.back().number + 1, {}};
    column_ = 0;
    used_ = 0;
}

void PageFlow::nextColumn()
{
    if (column_ + 1 == columns_) {
        nextPage();
        return;
    }
    ++column_;
    used_ = 0;
}

void PageFlow::add(const std::vector<int> &lineHeights)
{
    const int block = blocks_++;
    const int height = std::accumulate(lineHeights.begin(), lineHeights.end(), 0);
    const auto gapHere = [this] { return used_ == 0 ? 0 : gap_; };
    if (height <= columnHeight_) {
        if (used_ + gapHere() + height > columnHeight_)
            nextColumn();
        open_.pieces.push_back({block, 0, int(lineHeights.size()), column_, used_ + gapHere(), used_ > 0});
        used_ += gapHere() + height;
        return;
    }
    // Taller than a column: from the top of a column from which the page holds it, or of a
    // new page; taller than a page, it has to run over anyway, and starts where it is.
    if (height <= columnHeight_ * columns_) {
        if (used_ > 0)
            nextColumn();
        if (column_ > 0 && (columns_ - column_) * columnHeight_ < height)
            nextPage();
    }
    Piece piece{block, 0, 0, column_, used_ + gapHere(), used_ > 0};
    used_ += gapHere();
    for (int line = 0; line < int(lineHeights.size()); ++line) {
        if (used_ > 0 && used_ + lineHeights[std::size_t(line)] > columnHeight_) {
            if (piece.lines > 0)
                open_.pieces.push_back(piece);
            nextColumn();
            piece = Piece{block, line, 0, column_, 0, false};
        }
        ++piece.lines;
        used_ += lineHeights[std::size_t(line)];
    }
    open_.pieces.push_back(piece);
}

void PageFlow::finish()
{
    if (!open_.pieces.empty() || open_.number == 1) // an empty printout is one blank page
        nextPage();
}

PageFlow::Page PageFlow::takePage()
{
    Page page = std::move(done_.front());
    done_.pop_front();
    return page;
}
