#pragma once

#include "ui/Platform.h"

#include <QHash>
#include <QMessageBox>

// The message box itself: Qt's own box, which screen readers announce as an alert, with the
// buttons left to right in the order given and wide enough to show its whole title.
class MessageDialog : public QMessageBox
{
    Q_OBJECT

public:
    MessageDialog(QWidget *owner, const QString &text, const QString &title, MessageButtons buttons,
                  MessageDefault defaultButton = MessageDefault::First);

    MessageAnswer answer() const;

private:
    QHash<QAbstractButton *, MessageAnswer> answers_;
};
