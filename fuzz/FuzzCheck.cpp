/*
 * Remembers the input that is running, so that a failing check can print its name, the code's
 * detail and the input's bytes in hex before it aborts.
 */
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace {

const uint8_t *inputData = nullptr;
size_t inputSize = 0;

} // namespace

void FuzzInputStarts(const uint8_t *data, size_t size)
{
    inputData = data;
    inputSize = size;
}

void FuzzCheck(bool holds, const char *what, const QString &detail)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "it said: %s\n", qPrintable(detail));
    std::fprintf(stderr, "on the input of %zu bytes:", inputSize);
    // A line break comes before every 32nd byte, the first byte included; the other bytes are
    // split by spaces.
    for (size_t at = 0; at < inputSize; ++at)
        std::fprintf(stderr, "%s%02x", at % 32 == 0 ? "\n" : " ", unsigned(inputData[at]));
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    std::abort();
}
