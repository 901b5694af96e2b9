// The paths that the Windows file code hands to Windows: every form a user's path can take
// becomes one that reaches past 260 characters, and names the file the path as given names.

#include "platform/windows/NativePath_p.h"

#include <QDir>
#include <QtTest>

class TestNativePath : public QObject
{
    Q_OBJECT

    // The current folder, as Windows writes it.
    static QString current() { return QDir::toNativeSeparators(QDir::currentPath()); }

private slots:
    void extendedLengthPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // "C:\" followed by thirty 11-character folders is 333 characters before the file name, so
        // the path alone passes 260.
        const QString longFolder = QStringLiteral("C:\\") + QStringLiteral("abcdefghij\\").repeated(30);
        QTest::newRow("drive path") << "C:\\Books\\PhoneBook.dat" << "\\\\?\\C:\\Books\\PhoneBook.dat";
        QTest::newRow("drive path, forward slashes") << "C:/Books/PhoneBook.dat" << "\\\\?\\C:\\Books\\PhoneBook.dat";
        QTest::newRow("drive path, mixed slashes") << "C:/Books\\Old/PhoneBook.dat"
                                                   << "\\\\?\\C:\\Books\\Old\\PhoneBook.dat";
        QTest::newRow(".. segments") << "C:\\Books\\Old\\..\\New\\..\\PhoneBook.dat" << "\\\\?\\C:\\Books\\PhoneBook.dat";
        QTest::newRow(". segments and doubled slashes") << "C:\\Books\\.\\\\PhoneBook.dat"
                                                        << "\\\\?\\C:\\Books\\PhoneBook.dat";
        // A ".." at the root is dropped, and the path stays on C:\.
        QTest::newRow(".. above the root") << "C:\\..\\Books\\PhoneBook.dat" << "\\\\?\\C:\\Books\\PhoneBook.dat";
        QTest::newRow("past 260 characters") << longFolder + "PhoneBook.dat" << "\\\\?\\" + longFolder + "PhoneBook.dat";
        QTest::newRow("UNC path") << "\\\\server\\share\\Books\\PhoneBook.dat"
                                  << "\\\\?\\UNC\\server\\share\\Books\\PhoneBook.dat";
        QTest::newRow("UNC path, forward slashes") << "//server/share/Books/PhoneBook.dat"
                                                   << "\\\\?\\UNC\\server\\share\\Books\\PhoneBook.dat";
        QTest::newRow("UNC path with ..") << "\\\\server\\share\\Books\\Old\\..\\PhoneBook.dat"
                                          << "\\\\?\\UNC\\server\\share\\Books\\PhoneBook.dat";
        // Relative rows resolve against the process's current folder at the time the data is
        // built.
        QTest::newRow("relative name") << "PhoneBook.dat" << "\\\\?\\" + current() + "\\PhoneBook.dat";
        QTest::newRow("relative path with ..") << "Books/../Old\\PhoneBook.dat"
                                               << "\\\\?\\" + current() + "\\Old\\PhoneBook.dat";
        // A path rooted without a drive takes the drive of the current folder, which is its first
        // two characters, for example "C:".
        QTest::newRow("from the current drive's root") << "\\Books\\PhoneBook.dat"
                                                       << "\\\\?\\" + current().left(2) + "\\Books\\PhoneBook.dat";
        QTest::newRow("already prefixed") << "\\\\?\\C:\\Books\\PhoneBook.dat" << "\\\\?\\C:\\Books\\PhoneBook.dat";
        // An input that already carries the prefix passes through unchanged and its ".." is not
        // resolved, because Windows reads such paths literally.
        QTest::newRow("already prefixed, left as it is") << "\\\\?\\C:\\Books\\Old\\..\\PhoneBook.dat"
                                                         << "\\\\?\\C:\\Books\\Old\\..\\PhoneBook.dat";
        QTest::newRow("already prefixed UNC") << "\\\\?\\UNC\\server\\share\\PhoneBook.dat"
                                              << "\\\\?\\UNC\\server\\share\\PhoneBook.dat";
        QTest::newRow("prefixed, as Qt writes it") << "//?/C:/Books/PhoneBook.dat" << "\\\\?\\C:\\Books\\PhoneBook.dat";
        QTest::newRow("device path") << "\\\\.\\pipe\\tavorine" << "\\\\.\\pipe\\tavorine";
        QTest::newRow("empty") << "" << "";
    }
    void extendedLengthPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // Three checks: the conversion itself, that converting the result again changes nothing,
        // and that NativePath gives the same text as a wide string.
        QCOMPARE(ExtendedLengthPath(path), expected);
        QCOMPARE(ExtendedLengthPath(expected), expected); // once is enough
        QCOMPARE(QString::fromStdWString(NativePath(path)), expected);
    }
};

QTEST_GUILESS_MAIN(TestNativePath)
#include "test_native_path.moc"
