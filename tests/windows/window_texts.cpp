// Prints what a user sees of a window: for the shown top-level window titled by its
// argument (blanks after the title aside, which some of the setup program's pages add), each shown control as "class|text", with "|ticked" or "|not ticked" after a
// check box. Exits with 1 when no such window is shown. For the setup program's test,
// which reads its pages under Wine.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring textOf(HWND window)
{
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), int(text.size())));
    for (wchar_t &c : text)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    return text;
}

BOOL CALLBACK printControl(HWND control, LPARAM)
{
    if (!IsWindowVisible(control))
        return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    std::string line = utf8(className) + "|" + utf8(textOf(control));
    const LONG style = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    if (std::wstring(className) == L"Button" && (style == BS_CHECKBOX || style == BS_AUTOCHECKBOX))
        line += SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "|ticked" : "|not ticked";
    std::printf("%s\n", line.c_str());
    return TRUE;
}

struct Search
{
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK findWindow(HWND window, LPARAM lParam)
{
    auto *search = reinterpret_cast<Search *>(lParam);
    std::wstring title = textOf(window);
    title.erase(title.find_last_not_of(L' ') + 1);
    if (IsWindowVisible(window) && title == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
        return 2;
    Search search{argv[1]};
    EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return 1;
    EnumChildWindows(search.found, printControl, 0);
    std::fflush(stdout);
    return 0;
}
