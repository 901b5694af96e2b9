// The main window's commands that open other windows and programs: the entry editor, the
// about box, the help viewer and the two web pages. None of them changes the book; the
// editor's opening only sets EditMode.

#include "ui/main/frmPhone.h"

#include "book/PhoneBookStore.h"
#include "platform/HelpViewer.h"
#include "ui/Platform.h"
#include "platform/SystemError.h"
#include "ui/WebShortcut.h"
#include "ui/Controls.h"
#include "ui/about/frmSplashPhoneBook.h"
#include "ui/editor/frmNewName.h"

namespace {

// Opens a window that exists at most once, or brings the open one to the front.
template <typename Window, typename Create>
void showSingle(QPointer<Window> &window, Create create)
{
    if (!window || !window->isVisible()) { // a closed window is only waiting to be destroyed
        window = create();
        window->show();
        window->activateWindow();
    } else {
        bringToFront(window);
    }
}

} // namespace

void frmPhone::OpenEditor(const QString &editMode)
{
    book_.EditMode = editMode;
    showSingle(editor_, [this] { return new frmNewName(*this); });
}

void frmPhone::ShowAbout()
{
    showSingle(about_, [] { return new frmSplashPhoneBook; });
}

void frmPhone::ShowHelp()
{
    const QString directory = platform_.ProgramDirectory();
    if (const int error = StartHelpViewer(directory, HelpFilePath(directory)))
        platform_.ShowMessage(this, QStringLiteral("The help viewer could not be started: %1.")
                                        .arg(SystemErrorText(error)));
}

void frmPhone::OpenYellowPages()
{
    OpenWebShortcut(this, YellowPagesAddress, platform_);
}

void frmPhone::OpenPostOffice()
{
    OpenWebShortcut(this, PostOfficeAddress, platform_);
}
