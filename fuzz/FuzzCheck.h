#pragma once

// The checks of the fuzz targets. A check that does not hold names itself and the input it
// failed on, on the standard error, before it aborts as a fuzzer's finding does, so that a
// failure seen once, in a replay too, can be run again and found.

#include <QString>

#include <cstddef>
#include <cstdint>

// The input that the checks from now on belong to.
void FuzzInputStarts(const uint8_t *data, size_t size);

// Aborts, naming what and the input, with what the code under test said (detail), when
// holds is false.
void FuzzCheck(bool holds, const char *what, const QString &detail = {});
