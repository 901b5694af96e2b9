#pragma once

#include <QWidget>

class QTabBar;

// A tabbed-dialog control: one row of tabs along the top edge and a page for each tab.
// Each page covers the whole control, so the controls on a page are placed relative to the
// control's top left corner, tab row included, as the window was designed. Switching pages
// is the control's own work and touches nothing on the pages. Besides clicks and the arrow
// keys on the row of tabs, Ctrl+Tab and Ctrl+PageDown go to the next page and Ctrl+Shift+Tab
// and Ctrl+PageUp to the one before, from anywhere in the window, as on Windows' own tab
// controls; the focus, when it was on the page left, goes to the new page's first control.
class TabControl : public QWidget
{
    Q_OBJECT

public:
    TabControl(QWidget *parent, const QStringList &captions, int tabRowHeight);

    QWidget *page(int index) const { return pages_.at(index); }
    QTabBar *tabBar() const { return tabBar_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showOnly(int index);
    void step(int by);

    QTabBar *tabBar_;
    QList<QWidget *> pages_;
    int tabRowHeight_;
};
