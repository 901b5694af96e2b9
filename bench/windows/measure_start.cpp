// Times Tavorine.exe's start to its main window shown, on an empty and on a full book
// (32,767 entries), against a bare Qt Widgets window, each the median of several runs in
// turns, and prints the ratios against the target of 1.2. Run from a copy of the portable
// folder that holds bare_window.exe too, on Qt's windows platform with a display:
//   measure_start.exe FOLDER RUNS
// The figures are for the record: a busy machine slows both kinds of start alike, and
// this never fails a build.

#include "SampleBook.h"

#include "book/PhoneBookStore.h"
#include "platform/BookLocation.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double Target = 1.2;

struct Search
{
    DWORD process;
    bool shown = false;
};

BOOL CALLBACK findShownWindow(HWND window, LPARAM lParam)
{
    auto *search = reinterpret_cast<Search *>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
        search->shown = true;
        return FALSE;
    }
    return TRUE;
}

double seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// Milliseconds from starting the program to its first top-level window shown; the program
// is ended then. Negative when it shows none within a minute, and a line says how it went.
double timeToWindow(const QString &program)
{
    std::wstring commandLine = L"\"" + QDir::toNativeSeparators(program).toStdWString() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double started = seconds();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    Search search{process.dwProcessId};
    double shownAt = -1;
    bool ended = false;
    while (seconds() - started < 60) {
        EnumWindows(findShownWindow, reinterpret_cast<LPARAM>(&search));
        if (search.shown) {
            shownAt = seconds();
            break;
        }
        if (WaitForSingleObject(process.hProcess, 2) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
    }
    if (shownAt < 0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        if (ended)
            std::fprintf(stderr, "measure_start: %s (process %04lx) ended with exit code %lu after %.0f ms, without a window\n",
                         qPrintable(QDir::toNativeSeparators(program)), process.dwProcessId, exitCode,
                         (seconds() - started) * 1000);
        else
            std::fprintf(stderr, "measure_start: %s (process %04lx) showed no window within 60 s\n",
                         qPrintable(QDir::toNativeSeparators(program)), process.dwProcessId);
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return shownAt < 0 ? -1 : (shownAt - started) * 1000;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: measure_start.exe FOLDER RUNS\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const int runs = std::max(1, atoi(argv[2]));
    const QString book = folder.filePath(BookFileName);
    const QByteArray fullBook = MakeSampleBookFile(MaxEntries);
    // The programs draw on the display, whatever the environment says for the tests.
    SetEnvironmentVariableW(L"QT_QPA_PLATFORM", L"windows");

    // Under Wine the first program that makes a window has Wine start its desktop
    // (explorer.exe /desktop, which loads the display driver) and wait for it: that start
    // is the desktop's as much as the program's. An unmeasured start takes it, and reads
    // Qt's DLLs into the cache, so that every measured start finds both ready.
    if (timeToWindow(folder.filePath(QStringLiteral("bare_window.exe"))) < 0)
        std::fprintf(stderr, "measure_start: the warm-up start showed no window\n");
    std::vector<double> bare, empty, full;
    for (int run = 0; run < runs; ++run) {
        bare.push_back(timeToWindow(folder.filePath(QStringLiteral("bare_window.exe"))));
        QFile::remove(book);
        empty.push_back(timeToWindow(folder.filePath(QStringLiteral("Tavorine.exe"))));
        QFile file(book);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(fullBook) != fullBook.size()) {
            std::fprintf(stderr, "measure_start: cannot write the full book %s\n", qPrintable(book));
            return 1;
        }
        file.close();
        full.push_back(timeToWindow(folder.filePath(QStringLiteral("Tavorine.exe"))));
    }
    QFile::remove(book);
    for (const std::vector<double> *times : {&bare, &empty, &full})
        if (std::count(times->begin(), times->end(), -1.0)) {
            std::fprintf(stderr, "measure_start: a program showed no window\n");
            return 1;
        }
    const double yardstick = median(bare);
    std::printf("Start-up under Wine, median of %d (to the window shown); a bare Qt window: %.0f ms\n", runs, yardstick);
    const auto row = [&](const char *what, double milliseconds) {
        const double ratio = milliseconds / yardstick;
        std::printf("%-24s %7.0f ms   ratio %4.2f (target %.1f)  %s\n", what, milliseconds, ratio, Target,
                    ratio <= Target ? "ok" : "OVER TARGET");
    };
    row("Tavorine.exe, empty book", median(empty));
    row("Tavorine.exe, full book", median(full));
    std::fflush(stdout);
    return 0;
}
