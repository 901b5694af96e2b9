#pragma once

// The identity of files Windows' way, for the platform's own Windows code: the volume's
// serial number, the file's index on it, its size and its last write time.

#include "platform/FileIdentity.h"

#include <windows.h>

FileIdentity IdentityOfHandle(HANDLE file);
