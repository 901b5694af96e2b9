#pragma once

#include <QListView>

class QStringListModel;

// The list of names: one row per entry, in the order given (it never sorts), with one
// selected row at most. The selected row is the current row; a change of it, by the user
// or by code, is announced by currentRowChanged. Emptying the list announces nothing.
// Once a row is selected, the user can move the selection but never clear it.
class NameList : public QListView
{
    Q_OBJECT

public:
    explicit NameList(QWidget *parent);

    int count() const;
    QString itemText(int row) const;
    int currentRow() const; // -1 while no row is selected
    void setCurrentRow(int row);

    void clear();
    void addItems(const QStringList &names); // into an empty list, all at once
    void addItem(const QString &name);

signals:
    void currentRowChanged(int row);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    QStringListModel *names_;
};
