#pragma once

#include <QString>

class Platform;
class QWidget;

inline const QString YellowPagesAddress = QStringLiteral("http://www.yellowpages.com");
inline const QString PostOfficeAddress = QStringLiteral("http://www.usps.com/postal_center.asp");

// Opens a web page in the user's browser (OpenDocument.h). A failure to reach the opener is
// reported in one message with its number; nothing else changes.
void OpenWebShortcut(QWidget *mainWindow, const QString &address, Platform &platform);
