#include "ui/MessageDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>

namespace {

// Room beside the title for what a window manager puts into the title bar: the window's icon
// and three buttons. Without it a short box shows its title cut off.
constexpr int TitleBarExtras = 120;

QList<MessageAnswer> answersOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return {MessageAnswer::Ok};
    case MessageButtons::OkCancel:
        return {MessageAnswer::Ok, MessageAnswer::Cancel};
    case MessageButtons::YesNo:
        return {MessageAnswer::Yes, MessageAnswer::No};
    case MessageButtons::YesNoCancel:
        return {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel};
    case MessageButtons::NearestQuestionMarksNo:
        return {MessageAnswer::Nearest, MessageAnswer::QuestionMarks, MessageAnswer::No};
    }
    Q_UNREACHABLE();
}

QString captionOf(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok:
        return MessageDialog::tr("OK");
    case MessageAnswer::Cancel:
        return MessageDialog::tr("Cancel");
    case MessageAnswer::Yes:
        return MessageDialog::tr("&Yes");
    case MessageAnswer::No:
        return MessageDialog::tr("&No");
    case MessageAnswer::Nearest:
        return MessageDialog::tr("N&earest Letters");
    case MessageAnswer::QuestionMarks:
        return MessageDialog::tr("&Question Marks");
    }
    Q_UNREACHABLE();
}

} // namespace

MessageDialog::MessageDialog(QWidget *owner, const QString &text, const QString &title, MessageButtons buttons,
                             MessageDefault defaultButton)
    : QMessageBox(QMessageBox::NoIcon, title.isEmpty() ? ApplicationTitle : title, text, QMessageBox::NoButton, owner)
{
    setObjectName(QStringLiteral("MessageDialog"));
    setTextFormat(Qt::PlainText);

    // One role for all buttons keeps them in the order given; by their own roles some
    // desktops would put Cancel first.
    const QList<MessageAnswer> answers = answersOf(buttons);
    const MessageAnswer backOut = answers.last(); // Cancel, or No, or OK when alone
    const MessageAnswer byDefault = defaultButton == MessageDefault::BackOut ? backOut : answers.first();
    for (MessageAnswer answer : answers) {
        QPushButton *button = addButton(captionOf(answer), QMessageBox::ActionRole);
        button->setObjectName(button->text().remove(QLatin1Char('&')));
        answers_.insert(button, answer);
        if (answer == byDefault)
            setDefaultButton(button);
        if (answer == backOut) // backing out agrees to nothing
            setEscapeButton(button);
    }

    // The box takes the width of its widest row, and sizes itself again whenever its
    // layout changes; an empty row as wide as the title keeps the whole title in view.
    auto *grid = qobject_cast<QGridLayout *>(layout());
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    grid->addItem(new QSpacerItem(titleFont.horizontalAdvance(windowTitle()) + TitleBarExtras, 0),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

MessageAnswer MessageDialog::answer() const
{
    // A box closed without any button pressed backs out, as Esc does.
    return answers_.value(clickedButton(), answers_.value(escapeButton()));
}
