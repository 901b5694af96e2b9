#include "platform/Platform.h"

#include "platform/BookLocation.h"
#include "platform/MessageDialog.h"

#include <QCoreApplication>

QString Platform::ProgramDirectory() const
{
    return QCoreApplication::applicationDirPath();
}

QString Platform::BookDirectory() const
{
    const QString programDirectory = ProgramDirectory();
    return ChooseBookDirectory(programDirectory, ProbeProgramFolder(programDirectory), UserBookDirectory());
}

MessageAnswer Platform::ShowMessage(QWidget *owner, const QString &text, const QString &title, MessageButtons buttons)
{
    MessageDialog dialog(owner, text, title, buttons);
    dialog.exec();
    return dialog.answer();
}
