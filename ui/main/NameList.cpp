#include "ui/main/NameList.h"

#include <QStringListModel>

NameList::NameList(QWidget *parent) : QListView(parent), names_(new QStringListModel(this))
{
    setModel(names_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // a full book lays out at once
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.row()); });
}

QItemSelectionModel::SelectionFlags NameList::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // A click below the names, Ctrl+click on the selected name and Ctrl+Space would leave
    // Delete and Edit acting on a name that no longer looks selected.
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (!index.isValid() || command.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    return command;
}

int NameList::count() const
{
    return names_->rowCount();
}

QString NameList::itemText(int row) const
{
    return names_->index(row).data().toString();
}

int NameList::currentRow() const
{
    return currentIndex().row();
}

void NameList::setCurrentRow(int row)
{
    setCurrentIndex(names_->index(row));
}

void NameList::clear()
{
    names_->setStringList({}); // a reset: the current row goes without a signal
}

void NameList::addItems(const QStringList &names)
{
    Q_ASSERT(count() == 0);
    names_->setStringList(names);
}

void NameList::addItem(const QString &name)
{
    const int row = count();
    names_->insertRows(row, 1);
    names_->setData(names_->index(row), name);
}
