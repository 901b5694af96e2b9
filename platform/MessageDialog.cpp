/*
 * Builds a modal box of plain text over a centred row of buttons and records which button ended
 * it. Each button made through addAnswerButton stores its own answer and accepts; Esc and the
 * close box go through reject, which stores the answer chosen for backing out. That answer is also
 * stored before the box is shown, so answer() holds a defined value however the box ends.
 */
#include "platform/MessageDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MessageDialog::MessageDialog(QWidget *owner, const QString &text, const QString &title, MessageButtons buttons)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MessageDialog"));
    // An empty title falls back to the application title.
    setWindowTitle(title.isEmpty() ? ApplicationTitle : title);
    setModal(true);

    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("text"));
    label->setTextFormat(Qt::PlainText);
    // Plain text, so markup in a message shows as typed; only a text longer than 60 characters
    // wraps, so a short one stays on one line.
    label->setWordWrap(text.size() > 60);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *row = new QHBoxLayout;
    row->addStretch();
    QPushButton *first = nullptr;
    // Each of the four cases sets first and names the answer that Esc and the close box give.
    switch (buttons) {
    case MessageButtons::Ok:
        first = addAnswerButton(tr("OK"), MessageAnswer::Ok);
        escapeAnswer_ = MessageAnswer::Ok;
        break;
    case MessageButtons::OkCancel:
        first = addAnswerButton(tr("OK"), MessageAnswer::Ok);
        addAnswerButton(tr("Cancel"), MessageAnswer::Cancel);
        escapeAnswer_ = MessageAnswer::Cancel;
        break;
    case MessageButtons::YesNo:
        first = addAnswerButton(tr("&Yes"), MessageAnswer::Yes);
        addAnswerButton(tr("&No"), MessageAnswer::No);
        escapeAnswer_ = MessageAnswer::No;
        break;
    case MessageButtons::YesNoCancel:
        first = addAnswerButton(tr("&Yes"), MessageAnswer::Yes);
        addAnswerButton(tr("&No"), MessageAnswer::No);
        addAnswerButton(tr("Cancel"), MessageAnswer::Cancel);
        escapeAnswer_ = MessageAnswer::Cancel;
        break;
    }
    // Buttons come back in the order they were made, so they stand left to right in that order;
    // the label is no button and is not picked up.
    for (QPushButton *button : findChildren<QPushButton *>())
        row->addWidget(button);
    row->addStretch();
    answer_ = escapeAnswer_;
    first->setDefault(true);
    first->setFocus();

    auto *column = new QVBoxLayout(this);
    // The box is fixed at its layout's size hint and cannot be resized; with the 480 width cap, a
    // long text wraps instead of widening the box.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(16);
    label->setMaximumWidth(480);
    column->addWidget(label);
    column->addLayout(row);
}

QPushButton *MessageDialog::addAnswerButton(const QString &caption, MessageAnswer answer)
{
    auto *button = new QPushButton(caption, this);
    // The object name is the caption without its mnemonic marker: "&Yes" gives "Yes".
    button->setObjectName(QString(caption).remove(QLatin1Char('&')));
    button->setMinimumWidth(75);
    // answer is captured by value, so each button keeps its own.
    connect(button, &QPushButton::clicked, this, [this, answer] {
        answer_ = answer;
        accept();
    });
    return button;
}

void MessageDialog::reject()
{
    answer_ = escapeAnswer_;
    QDialog::reject();
}
