#include "platform/Platform.h"

#include "platform/MessageDialog.h"

#include <QCoreApplication>

QString Platform::ProgramDirectory() const
{
    return QCoreApplication::applicationDirPath();
}

MessageAnswer Platform::ShowMessage(QWidget *owner, const QString &text, const QString &title, MessageButtons buttons)
{
    MessageDialog dialog(owner, text, title, buttons);
    dialog.exec();
    return dialog.answer();
}
