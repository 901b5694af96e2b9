/*
 * Times a callable in milliseconds, keeps the least of repeated runs of an operation and its
 * baseline, prints and judges their ratio, and reads the peak resident memory from /proc. Set-up
 * callables run before each timed call but outside its timing.
 */
#include "Measure.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

double bestOf(int runs, const std::function<void()> &setUp, const std::function<void()> &work)
{
    // Starting at 1e300 makes the first run's time the best; zero runs return 1e300.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        setUp();
        best = std::min(best, elapsedMs(work));
    }
    return best;
}

Pair bestOfPair(int runs, const std::function<void()> &setUp, const std::function<void()> &work,
                const std::function<void()> &limitSetUp, const std::function<void()> &limitWork)
{
    Pair best;
    for (int i = 0; i < runs; ++i) {
        // Operation and baseline alternate within each run, so both meet the same load on the
        // machine.
        setUp();
        best.measured = std::min(best.measured, elapsedMs(work));
        limitSetUp();
        best.limit = std::min(best.limit, elapsedMs(limitWork));
    }
    return best;
}

bool report(const char *what, Pair pair, const char *limitName, double allowedRatio)
{
    const double ratio = pair.measured / pair.limit;
    const bool within = ratio <= allowedRatio;
    std::printf("%-16s %9.2f ms   %-44s %9.2f ms   ratio %5.2f (limit %.1f)  %s\n", what, pair.measured, limitName,
                pair.limit, ratio, allowedRatio, within ? "ok" : "OVER LIMIT");
    // Each row shows at once even when stdout is a pipe.
    std::fflush(stdout);
    return within;
}

long peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    // A line "VmHWM:   12345 kB" yields 12345; an unreadable file or a missing line gives -1.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
