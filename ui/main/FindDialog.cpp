/*
 * Builds the non-modal Find box and hands back what it holds: the text, the case choice and the
 * direction. It searches nothing itself. The owning window connects findNextAsked and, on each
 * request, reads findWhat, matchCase and upward. Cancel and Esc go through reject, which hides the
 * box without destroying it, so the fields keep their values for the next showing and for a later
 * Find Next.
 */
#include "ui/main/FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FindDialog::FindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));
    // Only the title and close hints are set, so the title bar has no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Non-modal, so the user keeps working in the searched window while the box stays open.
    setModal(false);

    auto *label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    txtFindWhat = new QLineEdit(this);
    txtFindWhat->setObjectName(QStringLiteral("txtFindWhat"));
    // Wide enough for about thirty average characters; the fixed-size layout keeps it at that
    // width.
    txtFindWhat->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    label->setBuddy(txtFindWhat);

    chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));

    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    optUp = new QRadioButton(QStringLiteral("&Up"), direction);
    optUp->setObjectName(QStringLiteral("optUp"));
    optDown = new QRadioButton(QStringLiteral("&Down"), direction);
    optDown->setObjectName(QStringLiteral("optDown"));
    optDown->setChecked(true);
    auto *directions = new QHBoxLayout(direction);
    directions->addWidget(optUp);
    directions->addWidget(optDown);

    cmdFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    cmdFindNext->setObjectName(QStringLiteral("cmdFindNext"));
    cmdFindNext->setDefault(true); // Enter
    // Starts disabled while the box is empty. The textChanged connection below keeps it in step,
    // for text set by code as well as typed.
    cmdFindNext->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(txtFindWhat, 0, 1, 1, 2);
    grid->addWidget(cmdFindNext, 0, 3);
    grid->addWidget(chkMatchCase, 1, 0, 1, 2, Qt::AlignBottom);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(cmdCancel, 1, 3, Qt::AlignTop);
    // The dialog takes its layout's size hint and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(txtFindWhat, &QLineEdit::textChanged, this,
            [this](const QString &text) { cmdFindNext->setEnabled(!text.isEmpty()); });
    connect(cmdFindNext, &QPushButton::clicked, this, &FindDialog::findNextAsked);
    connect(cmdCancel, &QPushButton::clicked, this, &FindDialog::reject); // Esc too
}

QString FindDialog::findWhat() const
{
    return txtFindWhat->text();
}

bool FindDialog::matchCase() const
{
    return chkMatchCase->isChecked();
}

bool FindDialog::upward() const
{
    return optUp->isChecked();
}

void FindDialog::showForTyping()
{
    // raise and activateWindow bring a box that is already shown to the front again. Selecting all
    // lets the next keystroke replace the previous search text.
    show();
    raise();
    activateWindow();
    txtFindWhat->setFocus();
    txtFindWhat->selectAll();
}
