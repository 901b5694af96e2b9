/*
 * Prints the phone book onto a paged device. Each entry becomes a block of lines already wrapped
 * to the column width, PageFlow decides where each line goes, and Printout paints each page as
 * soon as PageFlow hands it out. Printout keeps its blocks in a deque whose front is block number
 * firstBlock_, and after every add it drops the blocks that no page still to come holds. A caller
 * builds each block with addLines, passes the blocks to add in order, then calls finish once,
 * which lets out the last page and ends the painter.
 */
#include "ui/print/PrintedBook.h"

#include "book/PhoneBookStore.h"
#include "ui/print/PageFlow.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <deque>

namespace {

// One printed line: its text, its font and how far it stands in from its column's edge.
struct Line
{
    QString text;
    // Points at a font owned by the caller, which must outlive the Printout; the print functions
    // below keep their fonts as locals declared before it.
    const QFont *font;
    int indent;
    // The font's line spacing rounded up, so every line in one font takes the same height.
    int height;
};
using Block = std::vector<Line>;

QFont printFont(qreal points, bool bold)
{
    // Arial's metrics are the ones every system has a font for (Liberation Sans elsewhere).
    QFont font(QStringLiteral("Arial"), -1, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

// Lays out the pages of one printout and paints each as soon as it is full: the blocks
// that a page may still hold are kept, and no others.
class Printout
{
public:
    Printout(QPagedPaintDevice &device, int columns, const QDate &printedOn)
        : device_(device), painter_(&device), printedOn_(printedOn), footFont_(printFont(8, false))
    {
        // The foot is two foot-font lines high and comes off the column height; the gap between
        // blocks is one such line. With a width of 4800 at 600 dpi, the gutter is 150 and two
        // columns are (4800 - 150) / 2 = 2325 wide.
        const QFontMetricsF foot(footFont_, &device_);
        area_ = QRect(0, 0, device_.width(), device_.height());
        footHeight_ = int(std::ceil(foot.height() * 2));
        gutter_ = device_.logicalDpiX() / 4; // a quarter of an inch
        columnWidth_ = (area_.width() - gutter_ * (columns - 1)) / columns;
        gap_ = int(std::ceil(foot.height()));
        // Held in an optional so it can be built here, once the column height and gap have been
        // measured.
        flow_.emplace(area_.height() - footHeight_, columns, gap_);
    }

    int columnWidth() const { return columnWidth_; }

    // The lines of a text as they wrap in the column, each paragraph (CR LF, CR or LF) on
    // lines of its own.
    void addLines(Block &block, const QString &text, const QFont &font, int indent) const
    {
        const QFontMetricsF metrics(font, &device_);
        const int height = int(std::ceil(metrics.lineSpacing()));
        const qreal width = columnWidth_ - indent;
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        for (const QString &paragraph : text.split(lineBreak)) {
            // A paragraph that fits stays one line without a layout; an empty one, as between two
            // line breaks, fits and prints as a blank line of full height.
            if (metrics.horizontalAdvance(paragraph) <= width) {
                block.push_back({paragraph, &font, indent, height});
                continue;
            }
            QTextLayout layout(paragraph, font, &device_);
            QTextOption wrapping;
            wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(wrapping);
            layout.beginLayout();
            // Each line gets the column width less the indent, and its text is cut from the
            // paragraph by the range the layout gives it.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                block.push_back({paragraph.mid(line.textStart(), line.textLength()), &font, indent, height});
            }
            layout.endLayout();
        }
    }

    void add(Block block)
    {
        std::vector<int> heights;
        heights.reserve(block.size());
        for (const Line &line : block)
            heights.push_back(line.height);
        blocks_.push_back(std::move(block));
        // The heights keep the block's line order, so a piece's firstLine and lines index the
        // stored block directly.
        flow_->add(heights);
        paintReadyPages();
    }

    int finish()
    {
        flow_->finish();
        paintReadyPages();
        painter_.end();
        return pages_;
    }

private:
    void paintReadyPages()
    {
        while (flow_->hasPage()) {
            const PageFlow::Page page = flow_->takePage();
            // The device starts on a page, so a new one is asked for only before the second and
            // later pages.
            if (pages_++ > 0)
                device_.newPage();
            paint(page);
        }
        // Blocks that no page to come holds are done with.
        const int open = flow_->firstOpenBlock();
        while (firstBlock_ < open) {
            blocks_.pop_front();
            ++firstBlock_;
        }
    }

    void paint(const PageFlow::Page &page)
    {
        for (const PageFlow::Piece &piece : page.pieces) {
            const int left = area_.left() + piece.column * (columnWidth_ + gutter_);
            int top = area_.top() + piece.top;
            if (piece.ruleAbove) {
                // The rule sits in the middle of the gap above the piece: with a gap of 50 it is
                // drawn 25 above the piece's top.
                const int ruleAt = top - (gap_ + 1) / 2;
                // A pen of 1/144 inch, half a point.
                painter_.setPen(QPen(Qt::gray, device_.logicalDpiY() / 144.0));
                painter_.drawLine(left, ruleAt, left + columnWidth_, ruleAt);
            }
            painter_.setPen(Qt::black);
            // Blocks are kept from firstBlock_ onward, so a block's number less firstBlock_ is its
            // place in the deque.
            const Block &block = blocks_[size_t(piece.block - firstBlock_)];
            for (int i = piece.firstLine; i < piece.firstLine + piece.lines; ++i) {
                const Line &line = block[size_t(i)];
                painter_.setFont(*line.font);
                // Text is drawn from its baseline, one ascent below the line's top.
                painter_.drawText(QPointF(left + line.indent, top + QFontMetricsF(*line.font, &device_).ascent()),
                                  line.text);
                top += line.height;
            }
        }
        paintFoot(page.number);
    }

    void paintFoot(int number)
    {
        painter_.setFont(footFont_);
        painter_.setPen(Qt::black);
        // The foot text sits in the lower half of the foot's height, leaving the upper half blank
        // below the columns.
        const QRect foot(area_.left(), area_.bottom() - footHeight_ / 2, area_.width(), footHeight_ / 2);
        painter_.drawText(foot, Qt::AlignLeft | Qt::AlignBottom, QLocale().toString(printedOn_, QLocale::LongFormat));
        painter_.drawText(foot, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Page %1").arg(number));
    }

    QPagedPaintDevice &device_;
    QPainter painter_;
    QDate printedOn_;
    QFont footFont_;
    QRect area_;
    int gap_ = 0; // between blocks, where the rule goes
    int footHeight_ = 0;
    int gutter_ = 0;
    int columnWidth_ = 0;
    std::optional<PageFlow> flow_;
    std::deque<Block> blocks_;
    int firstBlock_ = 0;
    int pages_ = 0;
};

} // namespace

int PrintPhoneList(const PhoneBookStore &book, QPagedPaintDevice &device, const QDate &printedOn)
{
    const QFont nameFont = printFont(10, true);
    const QFont numberFont = printFont(10, false);
    Printout printout(device, 2, printedOn);
    // Phone numbers stand a sixth of an inch in from the name.
    const int indent = device.logicalDpiX() / 6;
    for (int index = 0; index < book.EntryCount(); ++index) {
        const PhoneEntry entry = book.EntryAt(index);
        Block block;
        printout.addLines(block, entry.Name, nameFont, 0);
        // An entry with no phones gets no blank line under its name.
        if (!entry.Phones.isEmpty())
            printout.addLines(block, entry.Phones, numberFont, indent);
        printout.add(std::move(block));
    }
    return printout.finish();
}

int PrintEntry(const PhoneEntry &entry, QPagedPaintDevice &device, const QDate &printedOn)
{
    const QFont nameFont = printFont(14, true);
    const QFont headingFont = printFont(10, true);
    const QFont textFont = printFont(10, false);
    Printout printout(device, 1, printedOn);
    Block name;
    printout.addLines(name, entry.Name, nameFont, 0);
    printout.add(std::move(name));
    const int indent = device.logicalDpiX() / 4;
    // Each heading and its text make one block, so a heading starts a new column when its text
    // does not fit under it; an empty text still gives one blank line under its heading.
    for (const auto &[heading, text] : {std::pair{QStringLiteral("Phone Numbers"), entry.Phones},
                                        std::pair{QStringLiteral("Home Address and Email"), entry.Address},
                                        std::pair{QStringLiteral("Notes and Personal Info"), entry.Notes}}) {
        Block part;
        printout.addLines(part, heading, headingFont, 0);
        printout.addLines(part, text, textFont, indent);
        printout.add(std::move(part));
    }
    return printout.finish();
}
