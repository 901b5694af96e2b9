/*
 * Gives Platform's desktop calls their real behaviour: the executable's directory, book folders
 * chosen from probes of that directory and of the user's folder, one shared keyring, a modal
 * MessageDialog and Qt's file dialogs. BookLocation calls the virtual ProgramDirectory, so a
 * subclass that overrides the directory also moves where the book is looked for.
 */
#include "ui/Platform.h"

#include "ui/MessageDialog.h"

#include <QCoreApplication>
#include <QFileDialog>

QString Platform::ProgramDirectory() const
{
    return ExecutableDirectory();
}

BookFolders Platform::BookLocation() const
{
    const QString programDirectory = ProgramDirectory();
    const QString userDirectory = UserBookDirectory();
    return ChooseBookFolders(programDirectory, ProbeProgramFolder(programDirectory), userDirectory,
                             HoldsBook(userDirectory));
}

Keyring &Platform::keyring()
{
    // A function-local static, made on the first call and shared by every Platform object,
    // whichever one asks.
    static SystemKeyring system;
    return system;
}

MessageAnswer Platform::ShowMessage(QWidget *owner, const QString &text, const QString &title, MessageButtons buttons,
                                    MessageDefault defaultButton)
{
    MessageDialog dialog(owner, text, title, buttons, defaultButton);
    // exec blocks until the box closes; answer then maps the pressed button, or the escape button
    // when none was pressed.
    dialog.exec();
    return dialog.answer();
}

QString Platform::ChooseFile(QWidget *owner, FileDialog kind, const QString &title, const QStringList &filters,
                             QString *selectedFilter)
{
    // Qt takes all filters in one string, each pair separated by two semicolons, e.g. "vCard
    // (*.vcf);;All (*.*)".
    const QString filter = filters.join(QStringLiteral(";;"));
    // Qt's dialogs are the system's own where it has them (always on Windows).
    return kind == FileDialog::Save ? QFileDialog::getSaveFileName(owner, title, QString(), filter, selectedFilter)
                                    : QFileDialog::getOpenFileName(owner, title, QString(), filter, selectedFilter);
}
