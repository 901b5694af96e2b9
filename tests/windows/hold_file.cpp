// Plays another Windows program that has a file open: opens the file named by its argument
// for reading and writing, letting others only read it (as many programs do), or, given
// "alone" after it, letting no one else open it at all; says "held" on its output and keeps
// the file open until its input closes.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2 && !(argc == 3 && std::wcscmp(argv[2], L"alone") == 0))
        return 2;
    const DWORD sharing = argc == 3 ? 0 : FILE_SHARE_READ;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(file);
    return 0;
}
