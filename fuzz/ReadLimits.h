#pragma once

#include <cstddef>
#include <functional>

// What a read of hostile bytes may cost: at most 100 ms of processor time per KiB of input
// (one KiB at the least), and, in the sanitizer builds that can count the heap, a peak of
// live heap bytes within a multiple of the input's size besides a fixed allowance. A reader
// that keeps a structure for every byte of the file, or that goes back over the whole file
// at every line, breaks one of them on inputs of a few KiB.
//
// The replays of ordinary builds run the reads without the heap count and the time limit:
// a test holds no timings.

// Runs read, the read of an input of inputBytes bytes, and fails the input through
// FuzzCheck, naming what, when it went past either limit. A read over the time limit is run
// once more and only the second run counts: the first may have paid for Qt's first use of
// its codecs and tables, or for a pause of the machine.
void CheckReadLimits(size_t inputBytes, const char *what, const std::function<void()> &read);
