// What the user decides about an import and an export: how characters that the book's file
// cannot store are stored, a new book taking a whole book's worth, and the exported file as
// any other program's saved file, reached only through links that its owner or root made.

#include "BookFixture.h"

#include "book/BookFormat.h"
#include "contacts/ContactExchange.h"
#include "platform/FileIdentity.h"
#include "platform/TemporaryName_p.h"

#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

PhoneBookStore bookOf(const QVector<QVector<QByteArray>> &entries)
{
    PhoneBookStore book;
    QString problem;
    if (!ParseBook(entries.isEmpty() ? QByteArray() : bookFileBytes(entries), book, &problem))
        qFatal("the test book does not parse");
    return book;
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    writeFileBytes(folder.filePath(name), bytes);
    return folder.filePath(name);
}

QByteArray cards(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "BEGIN:VCARD\r\nFN:" + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    return bytes;
}

} // namespace

class TestContactImportChoices : public QObject
{
    Q_OBJECT

private slots:
    void unstorableCharacters_data()
    {
        QTest::addColumn<UnstorableCharacters>("how");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("refuse") << UnstorableCharacters::Refuse << QStringList{};
        QTest::newRow("nearest") << UnstorableCharacters::Nearest
                                 << QStringList{"Plain", "L\u00f3dz, Slawomir", "?\u00e9ra \u201cOslo\u201d \u2013 Wa?"};
        QTest::newRow("question marks") << UnstorableCharacters::QuestionMark
                                        << QStringList{"Plain", "?\u00f3d?, S?awomir", "?\u00e9ra \u201cOslo\u201d \u2013 Wa?"};
    }
    void unstorableCharacters()
    {
        QFETCH(UnstorableCharacters, how);
        QTemporaryDir folder;
        const QString path = writeFile(folder, "a.vcf",
                                       "BEGIN:VCARD\r\nFN:Plain\r\nEND:VCARD\r\n"
                                       "BEGIN:VCARD\r\nFN:\xc5\x81\xc3\xb3" "d\xc5\xba, S\xc5\x82" "awomir\r\nEND:VCARD\r\n"
                                       "BEGIN:VCARD\r\nFN:\xce\xa9\xc3\xa9ra \xe2\x80\x9cOslo\xe2\x80\x9d \xe2\x80\x93 Wa\xf0\x9f\x98\x80\r\nEND:VCARD\r\n");
        ImportPlan plan = PlanImport(path, bookOf({{"", "", "", ""}, {"Other", "", "", ""}}));
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QCOMPARE(plan.unstorable, (QVector<int>{1, 2}));
        StoreUnstorable(plan, how);
        QStringList names;
        for (const PhoneEntry &entry : plan.entries)
            names.append(entry.Name);
        QTEST(names, "names");
        QVERIFY(plan.unstorable.isEmpty());
    }

    // A new book's one blank entry makes room for a whole book's import.
    void newBookTakesAFullBook()
    {
        QTemporaryDir folder;
        const QString path = writeFile(folder, "full.vcf", cards(MaxEntries));
        PhoneBookStore book = bookOf({});
        QCOMPARE(book.EntryCount(), 1);
        const ImportPlan plan = PlanImport(path, book);
        QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
        QVERIFY(plan.replacesBlankEntry);
        QCOMPARE(ApplyImport(book, plan), 0);
        QCOMPARE(book.EntryCount(), MaxEntries);
        QCOMPARE(book.NameAt(0), "0");
        QCOMPARE(book.NameAt(MaxEntries - 1), QString::number(MaxEntries - 1));

        // A book with an entry of its own has no such room.
        const ImportPlan tooMany = PlanImport(path, bookOf({{"Mine", "", "", ""}}));
        QVERIFY(tooMany.error.startsWith("The phone book has room for 32,766 more entries"));
        // Nor is the blank entry given up for an import that fits beside it.
        const ImportPlan few = PlanImport(writeFile(folder, "few.vcf", cards(3)), bookOf({}));
        QVERIFY(!few.replacesBlankEntry);
    }

#ifdef Q_OS_UNIX
    // An export is a file for other programs: a new one gets the permissions the user's umask
    // gives every saved file, an existing one keeps its own.
    void exportFollowsTheUmask()
    {
        QTemporaryDir folder;
        const mode_t previous = ::umask(022);
        const QString path = folder.filePath("out.vcf");
        const QString problem = WriteExportFile(path, "BEGIN:VCARD\r\nEND:VCARD\r\n");
        ::umask(previous);
        QCOMPARE(problem, QString());
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0644));

        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(WriteExportFile(path, "again"), QString());
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    // What a killed export left in a folder goes with the next export there, to any file.
    void killedExportsLeftoversCleared()
    {
        QTemporaryDir folder;
        const FileIdentity identity = FileIdentity::ofPath(folder.path());
        const QString leftover = TemporaryName::marked(QStringLiteral("Tavorine export"), TemporaryName::newRandom(), identity);
        writeFile(folder, leftover, QByteArray(4096, 'x'));
        const QString other = TemporaryName::marked(QStringLiteral("notes.txt"), TemporaryName::newRandom(), identity);
        writeFile(folder, other, "a writer's of another file");
        QCOMPARE(WriteExportFile(folder.filePath("another name.csv"), "x"), QString());
        QVERIFY(!QFileInfo::exists(folder.filePath(leftover)));
        QVERIFY(QFileInfo::exists(folder.filePath(other)));
    }

    // Root exporting into a folder named by a user (sudo without -H, a path from the user's
    // HOME) must not be led by that user's link, at any level of the path, to a file of
    // root's: a link is followed only where it belongs to root or to the owner of the file it
    // leads to. The refusal names the link.
    void anExportThroughAnotherUsersLinkIsRefused_data()
    {
        QTest::addColumn<int>("depth"); // of the link in the path; 3: the exported file itself
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("usersLink"); // false: root's own, which is followed
        for (int depth = 0; depth <= 3; ++depth) {
            const char *what = depth == 3 ? "the file's own link" : "a folder link";
            QTest::addRow("%s at depth %d, a file there", what, depth) << depth << true << true;
            QTest::addRow("%s at depth %d, no file yet", what, depth) << depth << false << true;
        }
        QTest::addRow("root's own folder link at depth 1") << 1 << true << false;
    }
    void anExportThroughAnotherUsersLinkIsRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, fileThere);
        QFETCH(bool, usersLink);
        if (::geteuid() != 0)
            QSKIP("only root follows a link that another user made into root's folders");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        QTemporaryDir roots;
        QTemporaryDir users;
        const QStringList levels{"one", "two", "three", "contacts.vcf"};
        const QString real = roots.path() + "/" + levels.mid(0, 3).join('/');
        QVERIFY(QDir().mkpath(real));
        const QString rootsFile = real + "/" + levels[3];
        const QByteArray rootsBytes("root's own contacts\r\n");
        if (fileThere)
            writeFile(roots, levels.mid(0, 4).join('/'), rootsBytes);
        // The user's path: real folders down to the link at depth, which leads into root's tree.
        const QString linkedFrom = users.path() + "/" + QStringList(levels.mid(0, depth)).join('/');
        QVERIFY(QDir().mkpath(linkedFrom));
        const QString link = QDir::cleanPath(linkedFrom + "/" + levels[depth]);
        const QString pointsTo = roots.path() + "/" + QStringList(levels.mid(0, depth + 1)).join('/');
        QVERIFY(QFile::link(pointsTo, link));
        if (usersLink)
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody->pw_uid, uid_t(-1)), 0);

        const QString path = users.path() + "/" + levels.join('/');
        const QString problem = WriteExportFile(path, "BEGIN:VCARD\r\nEND:VCARD\r\n");
        if (!usersLink) {
            QCOMPARE(problem, QString());
            QCOMPARE(readFileBytes(rootsFile), QByteArray("BEGIN:VCARD\r\nEND:VCARD\r\n"));
            return;
        }
        QCOMPARE(problem, QStringLiteral("%1 could not be written: it is reached through the link \"%2\" to \"%3\", "
                                         "which belongs neither to the owner of the file it leads to nor to the "
                                         "administrator (root), so nothing has been written; nothing was exported.")
                              .arg(path, link, pointsTo));
        QCOMPARE(readFileBytes(rootsFile), fileThere ? rootsBytes : QByteArray("<missing>"));
        QCOMPARE(namesInFolder(real), fileThere ? QStringList{levels[3]} : QStringList{});
    }
#endif
};

QTEST_GUILESS_MAIN(TestContactImportChoices)
#include "test_contact_import_choices.moc"
