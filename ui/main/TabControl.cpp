#include "ui/main/TabControl.h"

#include <QApplication>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace {

// A page paints the tab control's frame below the tab row; its controls sit on top.
class TabPage : public QWidget
{
public:
    TabPage(QWidget *parent, int tabRowHeight) : QWidget(parent), tabRowHeight_(tabRowHeight) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        frame.rect = rect().adjusted(0, tabRowHeight_ - 1, 0, 0);
        frame.shape = QTabBar::RoundedNorth;
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    }

private:
    int tabRowHeight_;
};

// The row of tabs marks its current tab whenever the row has the focus. Some styles (Fusion
// among them) mark the focus only once the keyboard has moved it, which would leave the row
// unmarked when it takes the focus as the window opens.
class TabRow : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    void initStyleOption(QStyleOptionTab *option, int tabIndex) const override
    {
        QTabBar::initStyleOption(option, tabIndex);
        if (option->state & QStyle::State_HasFocus)
            option->state |= QStyle::State_KeyboardFocusChange;
    }
};

} // namespace

TabControl::TabControl(QWidget *parent, const QStringList &captions, int tabRowHeight)
    : QWidget(parent), tabBar_(new TabRow(this)), tabRowHeight_(tabRowHeight)
{
    tabBar_->setObjectName(QStringLiteral("tabs"));
    tabBar_->setExpanding(true);
    tabBar_->setDrawBase(false);
    tabBar_->setFocusPolicy(Qt::StrongFocus);
    for (const QString &caption : captions) {
        tabBar_->addTab(caption);
        pages_.append(new TabPage(this, tabRowHeight));
    }
    tabBar_->raise();
    setFocusProxy(tabBar_);
    connect(tabBar_, &QTabBar::currentChanged, this, &TabControl::showOnly);
    showOnly(0);

    const auto onKeys = [this](const QList<QKeySequence> &keys, int by) {
        for (const QKeySequence &key : keys)
            connect(new QShortcut(key, this), &QShortcut::activated, this, [this, by] { step(by); });
    };
    onKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    // Qt matches Ctrl+Shift+Tab whether the system sends it as Tab or as Backtab.
    onKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)}, -1);
}

void TabControl::resizeEvent(QResizeEvent *)
{
    tabBar_->setGeometry(0, 0, width(), tabRowHeight_);
    for (QWidget *page : pages_)
        page->setGeometry(rect());
}

void TabControl::showOnly(int index)
{
    for (int i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(i == index);
}

void TabControl::step(int by)
{
    const int count = tabBar_->count();
    QWidget *leftPage = pages_.at(tabBar_->currentIndex());
    const bool focusOnPage = leftPage->isAncestorOf(QApplication::focusWidget());
    tabBar_->setCurrentIndex((tabBar_->currentIndex() + by + count) % count);
    if (!focusOnPage)
        return;
    QWidget *shownPage = pages_.at(tabBar_->currentIndex());
    for (QWidget *next = tabBar_->nextInFocusChain(); next != tabBar_; next = next->nextInFocusChain()) {
        if (shownPage->isAncestorOf(next) && next->isVisible() && next->isEnabled()
            && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    tabBar_->setFocus(Qt::TabFocusReason);
}
