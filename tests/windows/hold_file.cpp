// Plays another Windows program that has a file open: opens the file named by its argument
// for reading and writing, letting others only read it (as many programs do), or, given
// "alone" after it, letting no one else open it at all; says "held" on its output and keeps
// the file open until its input closes.
// With "--mutex NAME" it plays another copy of Tavorine in the middle of a save instead:
// it takes the named mutex, says "held" and keeps it until it ends or is killed.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t **argv)
{
    HANDLE held = INVALID_HANDLE_VALUE;
    if (argc == 3 && std::wcscmp(argv[1], L"--mutex") == 0) {
        held = CreateMutexW(nullptr, FALSE, argv[2]);
        if (!held || WaitForSingleObject(held, INFINITE) != WAIT_OBJECT_0)
            return 1;
    } else if (argc == 2 || (argc == 3 && std::wcscmp(argv[2], L"alone") == 0)) {
        const DWORD sharing = argc == 3 ? 0 : FILE_SHARE_READ;
        held = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE)
            return 1;
    } else {
        return 2;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(held);
    return 0;
}
