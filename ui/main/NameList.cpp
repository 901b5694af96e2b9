#include "ui/main/NameList.h"

#include "book/PhoneBookStore.h"
#include "ui/Controls.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QStyledItemDelegate>

// The rows of the list, read from the book. The row count is the model's own, changed only
// between the announcements that views rely on; the commands refill after every removal or
// sort, before anything reads a row again.
class NameListModel : public QAbstractListModel
{
public:
    NameListModel(QObject *parent, const PhoneBookStore &book) : QAbstractListModel(parent), book_(book) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows_; }

    // The view asks for every row's index as it lays out a full book; this answers without
    // the two virtual calls of the general check.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override
    {
        const bool exists = row >= 0 && row < rows_ && column == 0 && !parent.isValid();
        return exists ? createIndex(row, 0) : QModelIndex();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() >= rows_)
            return {};
        // A name read from a file may hold line breaks; the row shows it on one line.
        const QString name = book_.NameAt(index.row());
        return name.contains(u'\n') || name.contains(u'\r') ? oneLine(name) : name;
    }

    void Refill()
    {
        beginResetModel();
        rows_ = book_.EntryCount();
        endResetModel();
    }

    void EntryAppended(int index)
    {
        beginInsertRows({}, rows_, index);
        rows_ = index + 1;
        endInsertRows();
    }

private:
    const PhoneBookStore &book_;
    int rows_ = 0;
};

namespace {

// Every row is one line of the list's own font high, whatever its name holds. All rows take
// the first row's size, so a first name in a script whose font is taller must not set it.
class OneLineRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text = QStringLiteral("Xg");
        const QWidget *list = option.widget;
        const QStyle *style = list ? list->style() : QApplication::style();
        size.setHeight(style->sizeFromContents(QStyle::CT_ItemViewItem, &plain, QSize(), list).height());
        return size;
    }
};

} // namespace

NameList::NameList(QWidget *parent, PhoneBookStore &book)
    : QListView(parent), book_(book), names_(new NameListModel(this, book))
{
    setModel(names_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // All rows one size: a full book lays out at once, and as quickly as a small one.
    setUniformItemSizes(true);
    setItemDelegate(new OneLineRows(this));
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.row()); });
    book_.SetAppendListener([this](int index) { names_->EntryAppended(index); });
}

NameList::~NameList()
{
    book_.SetAppendListener({}); // the book outlives the window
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
    const QModelIndex index = names_->index(row);
    setCurrentIndex(index);
    // The view scrolls to a new current row only while it is visible; the row selected by
    // code is always in sight, so that no command acts on a name the user cannot see.
    scrollTo(index);
}

void NameList::Refill()
{
    names_->Refill(); // a reset: the current row goes without a signal
}
