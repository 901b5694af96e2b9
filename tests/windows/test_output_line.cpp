// The program's lines on Windows: a console shows every character, whatever its code page;
// a file or a pipe gets the ANSI code page's bytes, as programs that read them expect.

#include "platform/OutputLine.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>

namespace {

// Greek, Cyrillic and Polish letters, a dash and the euro: few code pages hold them all.
const QString Line = QStringLiteral("tavorine: \"\u03a9mega \u2013 \u0416\u0443\u043a \u20ac \u0142\" was not imported.");

// A console screen of its own, so that the test reads back exactly what was written.
HANDLE newConsoleScreen()
{
    const auto create = [] {
        return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         CONSOLE_TEXTMODE_BUFFER, nullptr);
    };
    HANDLE screen = create();
    // A console that lends no screens of its own (Wine's for a program without a terminal)
    // is left for a new one.
    if (screen == INVALID_HANDLE_VALUE && (AllocConsole() || (FreeConsole() && AllocConsole())))
        screen = create();
    return screen;
}

} // namespace

class TestOutputLine : public QObject
{
    Q_OBJECT

private slots:
    void aConsoleShowsEveryCharacter()
    {
        const HANDLE screen = newConsoleScreen();
        if (screen == INVALID_HANDLE_VALUE)
            QSKIP("no console can be made here");
        SetConsoleScreenBufferSize(screen, COORD{200, 25}); // the whole line on its first row
        SetConsoleActiveScreenBuffer(screen);
        // The C library's stream owns the handle it is given; the test reads through its own.
        HANDLE written = INVALID_HANDLE_VALUE;
        QVERIFY(DuplicateHandle(GetCurrentProcess(), screen, GetCurrentProcess(), &written, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
        std::FILE *stream = _fdopen(_open_osfhandle(intptr_t(written), _O_WRONLY | _O_TEXT), "w");
        QVERIFY(stream);
        WriteOutputLine(stream, Line);

        std::vector<wchar_t> cells(size_t(Line.size()) + 2);
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(cells.size()), COORD{0, 0}, &read))
            QSKIP("this console's screen cannot be read back (Wine's, for a program without a terminal)");
        QCOMPARE(QString::fromWCharArray(cells.data(), int(read)), Line + QStringLiteral("  "));
        // The line ended there: the next one starts at the left of the row below.
        CONSOLE_SCREEN_BUFFER_INFO screenInfo{};
        QVERIFY(GetConsoleScreenBufferInfo(screen, &screenInfo));
        QCOMPARE(screenInfo.dwCursorPosition.X, SHORT(0));
        QCOMPARE(screenInfo.dwCursorPosition.Y, SHORT(1));
        std::fclose(stream);
        CloseHandle(screen);
    }

    void aFileGetsTheCodePagesBytes()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("errors.txt");
        std::FILE *stream = _wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"wb");
        QVERIFY(stream);
        WriteOutputLine(stream, Line);
        std::fclose(stream);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), (Line + QLatin1Char('\n')).toLocal8Bit());
    }
};

QTEST_GUILESS_MAIN(TestOutputLine)
#include "test_output_line.moc"
