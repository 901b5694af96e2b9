#pragma once

#include <QListView>

class QStringListModel;

// The list of names: one row per entry, in the order given (it never sorts), with one
// selected row at most. The selected row is the current row; a change of it, by the user
// or by code, is announced by currentRowChanged. Emptying the list announces nothing.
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

private:
    QStringListModel *names_;
};
