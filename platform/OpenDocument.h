#pragma once

#include <QString>
#include <QtGui/qwindowdefs.h> // WId

constexpr int ShowNormal = 1;

// Opens document with verb, as the desktop shell does: an address opens in the user's
// default browser, never through a command shell. Windows' own shell opens it, on behalf of
// the native window owner (0 for none); elsewhere the desktop's opener, xdg-open. Returns
// without waiting. Whether the page could be shown is the shell's or the opener's affair;
// the result is 0 once it has the address, or the system's error number when the opener
// could not be found or started.
int ShellExecute(WId owner, const QString &verb, const QString &document, const QString &parameters,
                 const QString &directory, int showCommand);
