#pragma once

#include "platform/Platform.h"

#include <QDialog>

class QPushButton;

// The message box itself: the text, then the buttons left to right in the order given.
class MessageDialog : public QDialog
{
    Q_OBJECT

public:
    MessageDialog(QWidget *owner, const QString &text, const QString &title, MessageButtons buttons);

    MessageAnswer answer() const { return answer_; }

protected:
    void reject() override; // Esc and the close box

private:
    QPushButton *addAnswerButton(const QString &caption, MessageAnswer answer);

    MessageAnswer answer_;
    MessageAnswer escapeAnswer_;
};
