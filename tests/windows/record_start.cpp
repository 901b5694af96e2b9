// Stands in for a program that Tavorine starts on Windows: writes down how it was started,
// in "<its name>.<process id>.log" beside itself, as UTF-8 lines: its working directory,
// its whole command line, then each argument as the C runtime splits the command line.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

} // namespace

int main()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring log(self);
    log = log.substr(0, log.size() - 4) + L"." + std::to_wstring(GetCurrentProcessId()) + L".log";
    wchar_t directory[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, directory);

    std::string lines = utf8(directory) + "\n" + utf8(GetCommandLineW()) + "\n";
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i)
        lines += utf8(arguments[i]) + "\n";
    LocalFree(arguments);

    // Written under another name and renamed, so that a reader never sees half of it.
    const std::wstring part = log + L".part";
    FILE *file = _wfopen(part.c_str(), L"wb");
    if (!file)
        return 1;
    fwrite(lines.data(), 1, lines.size(), file);
    fclose(file);
    return MoveFileW(part.c_str(), log.c_str()) ? 0 : 1;
}
