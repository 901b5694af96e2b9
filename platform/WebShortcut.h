#pragma once

#include <QString>

class Platform;
class QWidget;

inline const QString YellowPagesAddress = QStringLiteral("http://www.yellowpages.com");
inline const QString PostOfficeAddress = QStringLiteral("http://www.usps.com/postal_center.asp");

constexpr int ShowNormal = 1;

// Opens document with verb, as the desktop shell does: an address opens in the user's
// default browser, never through a command shell. Windows' own shell opens it; elsewhere
// the desktop's opener, xdg-open. Returns without waiting. Whether the page could be shown
// is the shell's or the opener's affair; the result is 0 once it has the address, or the
// system's error number when the opener could not be found or started.
int ShellExecute(QWidget *owner, const QString &verb, const QString &document, const QString &parameters,
                 const QString &directory, int showCommand);

// Opens a web page in the user's browser. A failure to reach the opener is reported in one
// message with its number; nothing else changes.
void OpenWebShortcut(QWidget *mainWindow, const QString &address, Platform &platform);
