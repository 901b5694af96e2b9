/*
 * Waits until a file's identity has stayed the same for a quiet stretch after its last change,
 * polling through the given clock and pause so tests can drive it.
 */
#include "platform/QuietIdentity_p.h"

#include <algorithm>
#include <chrono>
#include <thread>

std::optional<FileIdentity> QuietIdentity(const std::function<FileIdentity()> &look,
                                          const std::function<qint64()> &now, int quietMilliseconds,
                                          const std::function<void(qint64)> &pause)
{
    constexpr qint64 Millisecond = 1000000;
    const qint64 quiet = quietMilliseconds * Millisecond;
    const qint64 mostWait = quiet + 50 * Millisecond;
    const FileIdentity first = look();
    for (qint64 waited = 0;;) {
        const FileIdentity identity = look();
        // A change while this waits settles the question: the caller reads again.
        if (identity != first)
            return identity;
        // Time still to wait. With quiet 100 ms and a file changed 30 ms ago, left is 70 ms and
        // steps of 10 ms follow; at exactly 0 one more 1 ms step is taken.
        const qint64 left = identity.modifiedNanoseconds + quiet - now();
        if (!identity.exists || left < 0)
            return identity;
        if (waited >= mostWait)
            return std::nullopt;
        // A step is at least 1 ms, at most 10 ms, and never past mostWait (quiet plus 50 ms).
        const qint64 step = std::clamp(left, Millisecond, std::min(10 * Millisecond, mostWait - waited));
        pause(step);
        waited += step;
    }
}

void PauseNanoseconds(qint64 nanoseconds)
{
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}
