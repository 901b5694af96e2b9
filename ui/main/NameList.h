#pragma once

#include <QListView>

class NameListModel;
class PhoneBookStore;

// The list of names: a view of the book in which row i is the name of entry i, with one
// selected row at most. It shows the book's own names rather than a copy of them; an entry
// appended to the book appears at once, and after a removal or a sort Refill brings the rows
// up to date. The selected row is the current row; a change of it, by the user or by code,
// is announced by currentRowChanged. Refilling announces nothing. A row selected by code is
// scrolled into sight. Every row is one line high: a name's line breaks show as blanks.
// Once a row is selected, the user can move the selection but never clear it.
class NameList : public QListView
{
    Q_OBJECT

public:
    NameList(QWidget *parent, PhoneBookStore &book);
    ~NameList() override;

    int count() const;
    QString itemText(int row) const;
    int currentRow() const; // -1 while no row is selected
    void setCurrentRow(int row); // and scrolls it into sight

    // Takes the rows afresh from the book, leaving no row selected.
    void Refill();

signals:
    void currentRowChanged(int row);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    PhoneBookStore &book_;
    NameListModel *names_;
};
