#pragma once

#include <QString>

// The system's own words for one of its error numbers (errno on Linux, GetLastError() on
// Windows), as a phrase without a full stop, for messages that say why something failed.
QString SystemErrorText(int error);
