// A book is its user's own: a new book file may be read and written by its owner alone, and
// a book that is there keeps its permissions, and where the system allows its owner and
// group, across every save.

#include "BookFixture.h"
#include "FaultySystemCalls.h"

#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat statusOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        qFatal("cannot look at %s", qPrintable(path));
    return status;
}

// Runs body with a umask that lets everyone read and write what the program creates.
template <typename Body>
void withOpenUmask(Body body)
{
    const mode_t before = ::umask(0);
    body();
    ::umask(before);
}

} // namespace

class TestBookFilePrivacy : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_; // a new one for each test

private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }

    void aNewBookIsItsOwnersAlone_data()
    {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::addColumn<bool>("createdAtStart");
        QTest::newRow("the empty book left at start") << true << true;
        QTest::newRow("written by the first save") << true << false;
        QTest::newRow("written by the first save, named temporary file") << false << false;
    }
    void aNewBookIsItsOwnersAlone()
    {
        QFETCH(bool, unnamedFiles);
        QFETCH(bool, createdAtStart);
        withOpenUmask([&] {
            PhoneBookStore book;
            QVERIFY(LoadBook(book, dir_->path()).ok());
            if (!createdAtStart) {
                QVERIFY(QFile::remove(bookPath(dir_->path())));
                FaultySystemCalls system;
                if (!unnamedFiles)
                    system.withoutUnnamedFiles();
                QVERIFY(SaveBook(book, dir_->path(), FileIdentity{}).ok());
            }
        });
        QCOMPARE(statusOf(bookPath(dir_->path())).st_mode & 07777, mode_t(0600));
    }

    void aBookKeepsItsPermissionsAcrossASave_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("shared with the group") << 0640;
        QTest::newRow("readable by everyone") << 0644;
        QTest::newRow("the owner's alone") << 0600;
    }
    void aBookKeepsItsPermissionsAcrossASave()
    {
        QFETCH(int, mode);
        writeBookFile(dir_->path(), bookFileBytes({{"Old", "", "", ""}}));
        QCOMPARE(::chmod(QFile::encodeName(bookPath(dir_->path())).constData(), mode_t(mode)), 0);
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"New", "", "", ""}));
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(statusOf(bookPath(dir_->path())).st_mode & 07777, mode_t(mode));
    }

    void anotherUsersBookSavedByRootStaysThatUsers()
    {
        if (::geteuid() != 0)
            QSKIP("only root may give a file to another user");
        const passwd *nobody = getpwnam("nobody");
        const group *nogroup = getgrnam("nogroup");
        QVERIFY(nobody && nogroup);
        writeBookFile(dir_->path(), bookFileBytes({{"Theirs", "", "", ""}}));
        const QByteArray path = QFile::encodeName(bookPath(dir_->path()));
        QCOMPARE(::chown(path.constData(), nobody->pw_uid, nogroup->gr_gid), 0);
        QCOMPARE(::chmod(path.constData(), 0640), 0);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"Added by root", "", "", ""}));
        QVERIFY(SaveBook(book, dir_->path()).ok());
        const struct stat status = statusOf(bookPath(dir_->path()));
        QCOMPARE(status.st_uid, nobody->pw_uid);
        QCOMPARE(status.st_gid, nogroup->gr_gid);
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
        QCOMPARE(readBookFile(dir_->path()),
                 bookFileBytes({{"Theirs", "", "", ""}, {"Added by root", "", "", ""}}));
    }

    void anOwnerThatCannotBeGivenLeavesTheBookTheWritersWithItsPermissions()
    {
        if (::geteuid() != 0)
            QSKIP("only root may save a book of another user's");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        writeBookFile(dir_->path(), bookFileBytes({{"Theirs", "", "", ""}}));
        const QByteArray path = QFile::encodeName(bookPath(dir_->path()));
        QCOMPARE(::chown(path.constData(), nobody->pw_uid, getegid()), 0);
        QCOMPARE(::chmod(path.constData(), 0640), 0);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"Added by root", "", "", ""}));
        {
            // A file system that keeps no owners (a FAT stick) refuses every change of owner.
            FaultySystemCalls system;
            system.failures[SaveStep::GiveOwner] = EPERM;
            QVERIFY(SaveBook(book, dir_->path()).ok());
        }
        const struct stat status = statusOf(bookPath(dir_->path()));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
        QCOMPARE(readBookFile(dir_->path()), bookFileBytes({{"Theirs", "", "", ""}, {"Added by root", "", "", ""}}));
    }
};

QTEST_GUILESS_MAIN(TestBookFilePrivacy)
#include "test_book_file_privacy.moc"
