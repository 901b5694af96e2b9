#pragma once

#include "platform/FileIdentity.h"

#include <QtGlobal>

#include <functional>
#include <optional>

// The identity of an open file, once it has been left unchanged for quietMilliseconds and
// the system's clock has passed the file's last change: a system stamps a write with the
// time of its clock's last tick, and a write in the tick of the stamp already there leaves
// the stamp as it is, so only an identity taken in a later tick shows every later write.
// A change seen while it waits ends the wait, with the changed identity. Nothing when the
// file was written again all through a wait a little longer than quietMilliseconds.
// look takes the file's identity; now reads the clock that stamps the file, in the
// identity's nanoseconds; pause waits for the nanoseconds given (PauseNanoseconds sleeps). Both systems' open files
// share this wait; tests give it a clock of their own.
void PauseNanoseconds(qint64 nanoseconds);
std::optional<FileIdentity> QuietIdentity(const std::function<FileIdentity()> &look,
                                          const std::function<qint64()> &now, int quietMilliseconds,
                                          const std::function<void(qint64)> &pause = PauseNanoseconds);
