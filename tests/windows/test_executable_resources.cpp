// Reads back what Windows and Explorer read from Tavorine.exe: its version record, its
// first icon and its application manifest, through the system's own calls.
//   test_executable_resources PATH\Tavorine.exe PATH\Tavorine.ico [QtTest options]

#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <windows.h>

namespace {

// main sets both from its first two arguments before QtTest runs. initTestCase reads program, and
// the icon test reads both.
QString program;
QString iconFile;

// The icon group's layout in a PE file (GRPICONDIR and its entries), packed as stored.
#pragma pack(push, 2)
struct IconGroupEntry
{
    // The fields follow GRPICONDIRENTRY. With 2-byte packing the DWORD after the two WORDs gets no
    // padding, so each entry is 14 bytes, as stored.
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInResource;
    WORD id;
};
// The header is 6 bytes. entries is declared with one element; count says how many entries follow
// it in the resource bytes.
struct IconGroup
{
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

// Callback for EnumResourceNamesW. It stores the first name through the pointer passed as the
// LONG_PTR. A numeric id is kept as it is, and a string name is copied with _wcsdup. Returning
// FALSE ends the enumeration after one name.
BOOL CALLBACK takeFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR first)
{
    *reinterpret_cast<LPWSTR *>(first) = IS_INTRESOURCE(name) ? name : _wcsdup(name);
    return FALSE; // the first is the one Explorer shows
}

// Find, load and lock run in turn. A failure at any step gives an empty array. The bytes are
// copied into the QByteArray.
QByteArray resourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name)
{
    HRSRC found = FindResourceW(module, name, type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void *data = loaded ? LockResource(loaded) : nullptr;
    return data ? QByteArray(static_cast<const char *>(data), int(SizeofResource(module, found))) : QByteArray();
}

} // namespace

class TestExecutableResources : public QObject
{
    Q_OBJECT

private:
    // GetFileVersionInfoW fills this once in initTestCase. VerQueryValueW returns pointers into
    // it, so it must stay alive while the tests run.
    QByteArray versionRecord_;
    // The module is loaded as a data file and image resource, so its resources can be read without
    // running any of its code. cleanupTestCase frees it.
    HMODULE module_ = nullptr;

    // Looks the key up in the US English, Unicode string table (0409, 04B0). The length counts
    // characters including the terminating null, hence length - 1; "Tavorine" comes back with
    // length 9 and gives 8 characters. An absent value gives "<missing>", so QCOMPARE prints a
    // readable mismatch.
    QString versionString(const QString &key)
    {
        const std::wstring path = (QStringLiteral("\\StringFileInfo\\040904B0\\") + key).toStdWString();
        void *value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(versionRecord_.data(), path.c_str(), &value, &length) || length == 0)
            return QStringLiteral("<missing>");
        return QString::fromWCharArray(static_cast<const wchar_t *>(value), int(length) - 1);
    }

private slots:
    void initTestCase()
    {
        const std::wstring path = program.toStdWString();
        DWORD handle = 0;
        // A size of 0 means the file has no version record.
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        QVERIFY2(size > 0, qPrintable(program + QStringLiteral(" has no version record")));
        versionRecord_.resize(int(size));
        QVERIFY(GetFileVersionInfoW(path.c_str(), 0, size, versionRecord_.data()));
        module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        QVERIFY(module_);
    }

    void cleanupTestCase()
    {
        if (module_)
            FreeLibrary(module_);
    }

    void versionStrings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("ProductName") << "ProductName" << "Tavorine";
        QTest::newRow("InternalName") << "InternalName" << "Tavorine";
        QTest::newRow("OriginalFilename") << "OriginalFilename" << "Tavorine.exe";
        QTest::newRow("FileVersion") << "FileVersion" << "2.00";
        QTest::newRow("ProductVersion") << "ProductVersion" << "2.00";
        QTest::newRow("CompanyName") << "CompanyName" << "none";
    }
    void versionStrings()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(versionString(key), value);
    }

    void versionRecordIsUnderUsEnglishUnicode()
    {
        struct Translation { WORD language, codePage; } *translations = nullptr;
        UINT length = 0;
        // The Translation value is an array of language and code-page pairs, and its length is in
        // bytes. A length of 4 means exactly one pair.
        QVERIFY(VerQueryValueW(versionRecord_.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&translations), &length));
        QCOMPARE(length, UINT(sizeof(Translation)));
        QCOMPARE(translations->language, WORD(0x0409));
        QCOMPARE(translations->codePage, WORD(1200)); // 0x04B0
    }

    void fixedVersionIsTwoPointZero()
    {
        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT length = 0;
        // The root query "\\" returns the fixed-size block. MAKELONG(0, 2) puts 2 in the high word
        // and 0 in the low word, so the checks below spell version 2.0.0.0.
        QVERIFY(VerQueryValueW(versionRecord_.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
        QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
        QCOMPARE(fixed->dwFileVersionMS, DWORD(MAKELONG(0, 2)));
        QCOMPARE(fixed->dwFileVersionLS, DWORD(0));
        QCOMPARE(fixed->dwProductVersionMS, DWORD(MAKELONG(0, 2)));
        QCOMPARE(fixed->dwProductVersionLS, DWORD(0));
        QCOMPARE(fixed->dwFileType, DWORD(VFT_APP));
    }

    // Explorer shows the first icon group: a 32×32 and a 16×16 image of 16 colours, the
    // images of the icon drawn from the program's picture.
    void firstIconIsTheProgramsSixteenColourIcon()
    {
        LPWSTR first = nullptr;
        EnumResourceNamesW(module_, RT_GROUP_ICON, takeFirstName, reinterpret_cast<LONG_PTR>(&first));
        QVERIFY2(first, "no icon resource");
        const QByteArray groupBytes = resourceBytes(module_, RT_GROUP_ICON, first);
        const auto *group = reinterpret_cast<const IconGroup *>(groupBytes.constData());
        // Type 1 marks an icon group, as opposed to a cursor group.
        QCOMPARE(group->type, WORD(1));
        QCOMPARE(group->count, WORD(2));

        QFile ico(iconFile);
        QVERIFY2(ico.open(QIODevice::ReadOnly), qPrintable(iconFile));
        const QByteArray file = ico.readAll();
        // The entries come in this order: first 32×32, then 16×16. A bit count of 4 gives 16
        // colours.
        const int sides[] = {32, 16};
        for (int i = 0; i < 2; ++i) {
            const IconGroupEntry &entry = group->entries[i];
            QCOMPARE(int(entry.width), sides[i]);
            QCOMPARE(int(entry.height), sides[i]);
            QCOMPARE(int(entry.colourCount), 16);
            QCOMPARE(int(entry.bitCount), 4);
            const QByteArray image = resourceBytes(module_, RT_ICON, MAKEINTRESOURCEW(entry.id));
            // The ICO file's directory entry i: its size and offset.
            const auto *fileEntry = reinterpret_cast<const quint32 *>(file.constData() + 6 + 16 * i + 8);
            QCOMPARE(image, file.mid(fileEntry[1], fileEntry[0]));
        }

        // And the system draws it: a 32×32 icon from the program's file.
        HICON large = nullptr, small = nullptr;
        // Asking for one icon from index 0 with both a large and a small pointer yields one of
        // each, so the call returns 2.
        QCOMPARE(ExtractIconExW(program.toStdWString().c_str(), 0, &large, &small, 1), UINT(2));
        ICONINFO info{};
        QVERIFY(GetIconInfo(large, &info));
        BITMAP bitmap{};
        // The mask bitmap's width gives the icon's width. The two bitmaps that GetIconInfo made
        // and both icons are released afterwards.
        GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
        QCOMPARE(int(bitmap.bmWidth), 32);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        DestroyIcon(large);
        DestroyIcon(small);
    }

    // The manifest runs the program as its user (no virtual store), aware of each
    // monitor's DPI, aware of paths past 260 characters, with common controls 6.
    void manifest()
    {
        // Resource type 24 is RT_MANIFEST, and id 1 is the manifest that the loader applies to a
        // process.
        const QByteArray manifest = resourceBytes(module_, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
        QVERIFY2(!manifest.isEmpty(), "no application manifest");
        QString level, dpiAwareness, dpiAware, longPathAware, commonControls;
        QXmlStreamReader xml(manifest);
        // Only element local names are compared, so namespaces do not matter. readElementText
        // moves past the element it reads.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("requestedExecutionLevel"))
                level = xml.attributes().value(QLatin1String("level")).toString();
            else if (xml.name() == QLatin1String("dpiAwareness"))
                dpiAwareness = xml.readElementText();
            else if (xml.name() == QLatin1String("dpiAware"))
                dpiAware = xml.readElementText();
            else if (xml.name() == QLatin1String("longPathAware"))
                longPathAware = xml.readElementText();
            else if (xml.name() == QLatin1String("assemblyIdentity")
                     && xml.attributes().value(QLatin1String("name")) == QLatin1String("Microsoft.Windows.Common-Controls"))
                commonControls = xml.attributes().value(QLatin1String("version")).toString();
        }
        // A parse error is reported first, since it would leave the fields below empty and make
        // their failures misleading.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(level, QStringLiteral("asInvoker"));
        QCOMPARE(dpiAwareness, QStringLiteral("PerMonitorV2, PerMonitor"));
        QCOMPARE(dpiAware, QStringLiteral("true/pm"));
        QCOMPARE(longPathAware, QStringLiteral("true"));
        QCOMPARE(commonControls, QStringLiteral("6.0.0.0"));
    }
};

int main(int argc, char *argv[])
{
    // The two paths must come before any QtTest option. Without them the program prints its usage
    // and exits with 2.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s Tavorine.exe Tavorine.ico [QtTest options]\n", argv[0]);
        return 2;
    }
    program = QString::fromLocal8Bit(argv[1]);
    iconFile = QString::fromLocal8Bit(argv[2]);
    QCoreApplication app(argc, argv);
    TestExecutableResources test;
    QStringList options = app.arguments();
    // Removes the two paths and keeps argv[0], so QtTest sees only its own options.
    options.remove(1, 2);
    return QTest::qExec(&test, options);
}

#include "test_executable_resources.moc"
