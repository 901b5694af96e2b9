#include "app/Startup.h"

#include "platform/Platform.h"
#include "ui/main/frmPhone.h"

frmPhone *OpenMainWindow(PhoneBookStore &book, Platform &platform)
{
    auto *window = new frmPhone(book, platform);
    const BookFileResult loaded = window->LoadStep();
    if (!loaded.ok()) {
        delete window;
        platform.ShowMessage(nullptr, loaded.error);
        return nullptr;
    }
    window->show();
    return window;
}
