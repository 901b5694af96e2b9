/*
 * Gives the desktop's default answers to what the windows ask: the program's directory, where the
 * book lives, and a blocking message box whose answer is read once the box closes.
 */
#include "platform/Platform.h"

#include "platform/MessageDialog.h"

QString Platform::ProgramDirectory() const
{
    return ExecutableDirectory();
}

BookFolders Platform::BookLocation() const
{
    const QString programDirectory = ProgramDirectory();
    const QString userDirectory = UserBookDirectory();
    // The program folder is probed and the user folder checked for a book before the choice is
    // made.
    return ChooseBookFolders(programDirectory, ProbeProgramFolder(programDirectory), userDirectory,
                             HoldsBook(userDirectory));
}

MessageAnswer Platform::ShowMessage(QWidget *owner, const QString &text, const QString &title, MessageButtons buttons,
                                    MessageDefault defaultButton)
{
    MessageDialog dialog(owner, text, title, buttons, defaultButton);
    // exec blocks until a button, Esc or the close box ends the box.
    dialog.exec();
    return dialog.answer();
}
