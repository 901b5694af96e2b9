/*
 * Builds the dialog that asks whether to print the whole phone list or only the selected entry.
 * The caller runs it and, once it is accepted, reads phoneList. Both choices share one group box,
 * so exactly one is checked, and the whole list is checked to begin with.
 */
#include "ui/main/PrintChoiceDialog.h"

#include "ui/Controls.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

PrintChoiceDialog::PrintChoiceDialog(QWidget *parent, int entries, const QString &selectedName) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintChoice"));
    setWindowTitle(QStringLiteral("Print"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *what = new QGroupBox(QStringLiteral("Print what"), this);
    // For entries = 1 the caption reads "(1 entry)"; for 0 or 3 it reads "(0 entries)" or "(3
    // entries)".
    optPhoneList = new QRadioButton(
        entries == 1 ? QStringLiteral("The phone &list (1 entry)") : QStringLiteral("The phone &list (%1 entries)").arg(entries),
        what);
    optPhoneList->setObjectName(QStringLiteral("optPhoneList"));
    optPhoneList->setChecked(true);
    // The name goes through oneLine so a name holding line breaks keeps the caption on one line.
    // An empty name leaves the caption without a name part.
    const QString name = oneLine(selectedName);
    optSelectedEntry = new QRadioButton(
        name.isEmpty() ? QStringLiteral("The &selected entry") : QStringLiteral("The &selected entry: %1").arg(name), what);
    optSelectedEntry->setObjectName(QStringLiteral("optSelectedEntry"));
    auto *choices = new QVBoxLayout(what);
    choices->addWidget(optPhoneList);
    choices->addWidget(optSelectedEntry);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Pre&view..."));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool PrintChoiceDialog::phoneList() const
{
    // False means the selected entry was chosen.
    return optPhoneList->isChecked();
}
