#pragma once

// The identity of files this system's way, for the platform's own POSIX code.

#include "platform/FileIdentity.h"

#include <QByteArray>

#include <sys/stat.h>

FileIdentity IdentityOfStatus(const struct stat &status);
FileIdentity IdentityOfPath(const QByteArray &path); // the system's bytes, links followed
