// A book is its user's own: a new book file may be read and written by its owner alone, and
// a book that is there keeps its permissions, its access control list, its extended
// attributes and its owner and group across every save, or is not saved. What root makes in
// another user's folder is that user's, and root follows no link that could make it write a
// file the link's maker may not write.

#include "BookFixture.h"
#include "FaultySystemCalls.h"
#include "Unprivileged.h"

#include "platform/BookLocation.h"
#include "platform/SystemError.h"

#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Returns the status of path after following any link, as ::stat does. A failure stops the whole
// run through qFatal rather than failing one test, so a caller never reads fields of a zeroed
// struct.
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
    // umask(0) returns the previous mask, which is put back once body has run. With a zero mask, a
    // mode such as 0600 found afterwards can only come from the mode the program asks for, not
    // from the process's mask removing bits.
    const mode_t before = ::umask(0);
    body();
    ::umask(before);
}

// An extended attribute of the file at path; "<none>" when it has none of that name.
QByteArray attributeOf(const QString &path, const char *name)
{
    QByteArray value(65536, '\0');
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray("<none>") : value.left(int(size));
}

// A POSIX access control list as the system keeps it in system.posix_acl_access: a version,
// then (tag, permissions, user or group) entries in the order of their tags.
QByteArray accessList(std::initializer_list<std::array<quint32, 3>> entries)
{
    QByteArray list;
    // Appends the lowest `bytes` bytes of value, least significant first. For example, value 6
    // with bytes 2 gives 0x06 then 0x00.
    const auto append = [&list](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            list.append(char((value >> (8 * i)) & 0xFF));
    };
    // The four-byte header comes before any entry.
    append(2, 4);
    // Each entry takes 2 + 2 + 4 = 8 bytes, so five entries make 4 + 40 = 44 bytes in all. Callers
    // must pass the entries already in tag order, because nothing here sorts them.
    for (const auto &entry : entries) {
        append(entry[0], 2);
        append(entry[1], 2);
        append(entry[2], 4);
    }
    return list;
}
// Id field for the entries that name no user or group: all 32 bits set.
constexpr quint32 NoId = 0xFFFFFFFF;
// Tag values in the order the entries must appear: the owner, named users, the owning group, the
// mask, then others.
enum : quint32 { UserObject = 0x01, NamedUser = 0x02, GroupObject = 0x04, Mask = 0x10, Other = 0x20 };

} // namespace

// Registers SaveStep as a Qt metatype so it can be a QTest data column, as addColumn<SaveStep> and
// QFETCH below need.
Q_DECLARE_METATYPE(SaveStep)

class TestBookFilePrivacy : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_; // a new one for each test

private slots:
    // QTest calls init before each test function and each data row. Replacing the pointer destroys
    // the previous QTemporaryDir, which removes its folder by default, so every row starts in an
    // empty folder.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }

    // The rows check either the empty file that LoadBook leaves at start, or a file made by the
    // first save. The last row turns unnamed files off through withoutUnnamedFiles.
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
        // Loading and saving both run under a zero umask, so the final 0600 must be set by the
        // program itself.
        withOpenUmask([&] {
            PhoneBookStore book;
            QVERIFY(LoadBook(book, dir_->path()).ok());
            // Removing the file that LoadBook left means the SaveBook below has to create the book
            // file anew.
            if (!createdAtStart) {
                QVERIFY(QFile::remove(bookPath(dir_->path())));
                // system lives only inside this block, so withoutUnnamedFiles applies just to the
                // save made here.
                FaultySystemCalls system;
                if (!unnamedFiles)
                    system.withoutUnnamedFiles();
                QVERIFY(SaveBook(book, dir_->path(), FileIdentity{}).ok());
            }
        });
        // Masking with 07777 drops the file-type bits but keeps the permission, setuid, setgid and
        // sticky bits. Only an exact 0600, with nothing else set, passes.
        QCOMPARE(statusOf(bookPath(dir_->path())).st_mode & 07777, mode_t(0600));
    }

    void aBookKeepsItsPermissionsAcrossASave_data()
    {
        // Includes 0600 alongside wider modes, so a save that either widens or narrows an existing
        // mode fails at least one row.
        QTest::addColumn<int>("mode");
        QTest::newRow("shared with the group") << 0640;
        QTest::newRow("readable by everyone") << 0644;
        QTest::newRow("the owner's alone") << 0600;
    }
    void aBookKeepsItsPermissionsAcrossASave()
    {
        QFETCH(int, mode);
        writeBookFile(dir_->path(), bookFileBytes({{"Old", "", "", ""}}));
        // chmod after writeBookFile sets exactly the row's mode, whatever the umask was when the
        // file was written.
        QCOMPARE(::chmod(QFile::encodeName(bookPath(dir_->path())).constData(), mode_t(mode)), 0);
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"New", "", "", ""}));
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(statusOf(bookPath(dir_->path())).st_mode & 07777, mode_t(mode));
    }

    void anotherUsersBookSavedByRootStaysThatUsers()
    {
        // Only root can chown a file to another user, so other users skip the test instead of
        // failing it.
        if (::geteuid() != 0)
            QSKIP("only root may give a file to another user");
        // getpwnam and getgrnam return null when there is no such account. A system without these
        // accounts fails at the QVERIFY rather than skipping.
        const passwd *nobody = getpwnam("nobody");
        const group *nogroup = getgrnam("nogroup");
        QVERIFY(nobody && nogroup);
        writeBookFile(dir_->path(), bookFileBytes({{"Theirs", "", "", ""}}));
        const QByteArray path = QFile::encodeName(bookPath(dir_->path()));
        // The book now belongs to nobody and nogroup with mode 0640, so root, who saves it, owns
        // neither the file nor its group.
        QCOMPARE(::chown(path.constData(), nobody->pw_uid, nogroup->gr_gid), 0);
        QCOMPARE(::chmod(path.constData(), 0640), 0);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"Added by root", "", "", ""}));
        QVERIFY(SaveBook(book, dir_->path()).ok());
        // Owner, group and mode are all checked, and so is the content with both entries. A save
        // that kept the attributes but lost the new data fails here too.
        const struct stat status = statusOf(bookPath(dir_->path()));
        QCOMPARE(status.st_uid, nobody->pw_uid);
        QCOMPARE(status.st_gid, nogroup->gr_gid);
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
        QCOMPARE(readBookFile(dir_->path()),
                 bookFileBytes({{"Theirs", "", "", ""}, {"Added by root", "", "", ""}}));
    }

    void aBookKeepsItsAccessListAndExtendedAttributes()
    {
        // 0640 with an entry that lets another user read and write: the group bits show the
        // list's mask, rw, while the owning group may only read.
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        writeBookFile(dir_->path(), bookFileBytes({{"Shared", "", "", ""}}));
        const QString path = bookPath(dir_->path());
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        // The owner may read and write, nobody may read and write, the owning group may only read,
        // the mask allows read and write, and others get nothing. The entries are listed in tag
        // order, as accessList requires.
        const QByteArray list = accessList({{UserObject, 6, NoId}, {NamedUser, 6, nobody->pw_uid},
                                            {GroupObject, 4, NoId}, {Mask, 6, NoId}, {Other, 0, NoId}});
        // A refused setxattr of the access list is taken to mean the file system lacks access
        // control lists, so the test is skipped.
        if (::setxattr(name.constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0) != 0)
            QSKIP("the file system of the temporary folder has no access control lists");
        // 20 is the byte length of the value without its terminating zero. attributeOf later
        // compares against the same string, also without the zero.
        QCOMPARE(::setxattr(name.constData(), "user.xdg.origin.url", "https://example.org/", 20, 0), 0);
        // listBefore is read back from the file rather than taken from the built list. The
        // comparison after the save then does not depend on how the system stores the list.
        const QByteArray listBefore = attributeOf(path, "system.posix_acl_access");
        const mode_t modeBefore = statusOf(path).st_mode & 07777;
        // Confirms the list took effect before saving, so the mode check after the save cannot
        // pass merely because no list was set.
        QCOMPARE(modeBefore, mode_t(0660));

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"New", "", "", ""}));
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(attributeOf(path, "system.posix_acl_access"), listBefore);
        QCOMPARE(attributeOf(path, "user.xdg.origin.url"), QByteArray("https://example.org/"));
        QCOMPARE(statusOf(path).st_mode & 07777, modeBefore);
    }

    void aBookWhoseAttributesOrLinkCannotBeReadOrGivenIsNotReplaced_data()
    {
        // step is where FaultySystemCalls injects EIO, and throughLink makes the book reachable
        // only through a link. reason is the expected tail of the error: only the GiveAttribute
        // row names the attribute, while the others expect just the system's text for EIO.
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an extended attribute cannot be read") << SaveStep::ReadAttribute << false << SystemErrorText(EIO);
        QTest::newRow("an extended attribute cannot be given")
            << SaveStep::GiveAttribute << false
            << QStringLiteral("its extended attribute \"user.xdg.origin.url\" could not be kept (%1)").arg(SystemErrorText(EIO));
        QTest::newRow("the link to the book cannot be read") << SaveStep::ReadLink << true << SystemErrorText(EIO);
    }
    void aBookWhoseAttributesOrLinkCannotBeReadOrGivenIsNotReplaced()
    {
        QFETCH(SaveStep, step);
        QFETCH(bool, throughLink);
        QFETCH(QString, reason);
        QTemporaryDir elsewhere;
        // With a link, the real file lives in elsewhere and dir_ holds only the link to it. The
        // ReadLink row therefore has a link to read.
        const QString bookFolder = throughLink ? elsewhere.path() : dir_->path();
        const QByteArray old = bookFileBytes({{"Kept", "", "", ""}});
        writeBookFile(bookFolder, old);
        if (throughLink)
            QVERIFY(QFile::link(bookPath(bookFolder), bookPath(dir_->path())));
        // The attribute goes on the real file, so the ReadAttribute and GiveAttribute steps have
        // something to copy.
        if (::setxattr(QFile::encodeName(bookPath(bookFolder)).constData(), "user.xdg.origin.url", "https://example.org/",
                       20, 0)
            != 0)
            QSKIP("the file system of the temporary folder has no extended attributes");
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"New", "", "", ""}));
        // Set explicitly so the check below shows that a failed save leaves the book marked as
        // changed.
        book.BookChanged = true;
        BookFileResult saved;
        {
            FaultySystemCalls system;
            // failures maps a step to the errno that step should meet, here EIO at the row's step.
            system.failures[step] = EIO;
            saved = SaveBook(book, dir_->path());
        }
        QCOMPARE(saved.outcome, BookFileOutcome::NotSaved);
        // The message names the path the caller gave, in native separators, even when the file is
        // reached through a link.
        QCOMPARE(saved.error, QStringLiteral("The phone book could not be saved to \"%1\": %2.")
                                  .arg(QDir::toNativeSeparators(bookPath(dir_->path())), reason));
        QVERIFY(book.BookChanged);
        // The real file must keep its bytes and its attribute. Its folder must hold only the book,
        // so the failed save left no temporary file behind.
        QCOMPARE(readBookFile(bookFolder), old);
        QCOMPARE(attributeOf(bookPath(bookFolder), "user.xdg.origin.url"), QByteArray("https://example.org/"));
        QCOMPARE(namesInFolder(bookFolder), QStringList{BookFileName});
    }

    void aBookKeepsNoAccessListItsFolderWouldGiveIt()
    {
        // A folder whose default list lets another user in: the saved book stays 0600, its owner's.
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        writeBookFile(dir_->path(), bookFileBytes({{"Mine", "", "", ""}}));
        // The book starts as 0600, so any wider mode or any list afterwards could only come from
        // the folder.
        QCOMPARE(::chmod(QFile::encodeName(bookPath(dir_->path())).constData(), 0600), 0);
        // A default list on the folder, which files created in it inherit: nobody may read and
        // write, and group and others get entries of their own.
        const QByteArray list = accessList({{UserObject, 7, NoId}, {NamedUser, 6, nobody->pw_uid},
                                            {GroupObject, 5, NoId}, {Mask, 7, NoId}, {Other, 5, NoId}});
        if (::setxattr(QFile::encodeName(dir_->path()).constData(), "system.posix_acl_default", list.constData(),
                       size_t(list.size()), 0)
            != 0)
            QSKIP("the file system of the temporary folder has no access control lists");
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(attributeOf(bookPath(dir_->path()), "system.posix_acl_access"), QByteArray("<none>"));
        QCOMPARE(statusOf(bookPath(dir_->path())).st_mode & 07777, mode_t(0600));
    }

    void aBookWhoseOwnerCannotBeKeptIsNotReplaced()
    {
        if (::geteuid() != 0)
            QSKIP("the book belongs to root, and another user saves it");
        const group *nogroup = getgrnam("nogroup");
        QVERIFY(nogroup);
        // root's book, which the group may write, in a folder where anyone may make files.
        const QByteArray old = bookFileBytes({{"Root's", "", "", ""}});
        writeBookFile(dir_->path(), old);
        const QByteArray path = QFile::encodeName(bookPath(dir_->path()));
        // The book is root's, nogroup may write it, and the folder is open to all. An unprivileged
        // process can therefore write the file and create new files beside it, yet the save must
        // still refuse.
        QCOMPARE(::chown(path.constData(), 0, nogroup->gr_gid), 0);
        QCOMPARE(::chmod(path.constData(), 0660), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0777), 0);
        const QString directory = dir_->path();
        // The lambda's return value is compared with 0. Here 1 means the load failed, 2 means the
        // save had the wrong outcome or message, and 0 means it refused as expected. directory is
        // captured by value.
        const int code = runAsUnprivileged([directory] {
            PhoneBookStore book;
            if (!LoadBook(book, directory).ok())
                return 1;
            book.AppendEntry({"Added", "", "", ""});
            const BookFileResult result = SaveBook(book, directory);
            // Prints the error so that a failing run shows which message came back.
            qInfo("%s", qPrintable(result.error));
            return result.outcome == BookFileOutcome::NotSaved && result.error.contains("owner and group could not be kept")
                       ? 0
                       : 2;
        });
        QCOMPARE(code, 0);
        // After the refused save the file still holds the old bytes, still belongs to root, and
        // the folder holds no leftover file.
        QCOMPARE(readBookFile(dir_->path()), old);
        QCOMPARE(statusOf(bookPath(dir_->path())).st_uid, uid_t(0));
        QCOMPARE(namesInFolder(dir_->path()), QStringList{BookFileName});
    }

    // Root with a user's HOME (sudo without -H) must not be led by that user's link to a file
    // they may not write: the link is followed only where its owner owns the file too.
    void aLinkThatTheFilesOwnerDidNotMakeIsNotFollowed()
    {
        if (::geteuid() != 0)
            QSKIP("only root follows a link that another user made to root's file");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        QTemporaryDir elsewhere;
        const QByteArray secret("root's own file\0\0 that loads as a book");
        QFile file(elsewhere.filePath("secret"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(secret) == secret.size());
        file.close();
        const QString link = bookPath(dir_->path());
        QVERIFY(QFile::link(file.fileName(), link));
        // lchown changes the owner of the link itself, not of its target. The link now belongs to
        // nobody while the file it leads to belongs to root.
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody->pw_uid, uid_t(-1)), 0);

        PhoneBookStore book;
        // The load is refused with UntrustedLink and the book stays empty, with no entries read
        // through the link.
        const BookFileResult loaded = LoadBook(book, dir_->path());
        QCOMPARE(loaded.outcome, BookFileOutcome::UntrustedLink);
        QCOMPARE(loaded.error, QStringLiteral("The phone book \"%1\" is reached through the link \"%1\" to \"%2\", "
                                              "which belongs neither to the owner of the file it leads to nor to the "
                                              "administrator (root). Tavorine does not follow such a link, so that no "
                                              "one can make it write a file they may not write themselves. Nothing has "
                                              "been read or written; let the file's owner make the link, or remove it.")
                                   .arg(link, file.fileName()));
        QCOMPARE(book.EntryCount(), 0);

        // A save checks again: the link may have been put there since the book was read.
        PhoneBookStore fresh = bookOfNewEntries({{"Book", "", "", ""}});
        fresh.BookFileIdentity = FileIdentity::ofPath(link);
        const BookFileResult saved = SaveBook(fresh, dir_->path());
        QCOMPARE(saved.outcome, BookFileOutcome::NotSaved);
        QVERIFY2(saved.error.contains(QStringLiteral("the link \"%1\" to \"%2\"").arg(link, file.fileName())),
                 qPrintable(saved.error));
        // The target keeps its exact bytes, and no other file appears in its folder.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), secret);
        QCOMPARE(namesInFolder(elsewhere.path()), QStringList{"secret"});
    }

    // The rule holds for every link of the path, a folder's as much as the book's own: a
    // user's link to a folder of root's, at any depth of the book's path, is not followed.
    void aFolderLinkOfAnotherUserIsNotFollowedAtAnyDepth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("bookThere");
        // Depths 0, 1 and 2, each with and without a book at the end, make six rows.
        for (int depth = 0; depth < 3; ++depth) {
            QTest::addRow("the folder link at depth %d, a book there", depth) << depth << true;
            QTest::addRow("the folder link at depth %d, no book yet", depth) << depth << false;
        }
    }
    void aFolderLinkOfAnotherUserIsNotFollowedAtAnyDepth()
    {
        QFETCH(int, depth);
        QFETCH(bool, bookThere);
        if (::geteuid() != 0)
            QSKIP("only root follows a link that another user made to root's folder");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        QTemporaryDir roots;
        const QStringList levels{"one", "two", "three"};
        // real is roots/one/two/three, the folder in root's tree where the book would be.
        const QString real = roots.path() + "/" + levels.join('/');
        QVERIFY(QDir().mkpath(real));
        const QByteArray rootsBook = bookFileBytes({{"Root's", "", "", ""}});
        if (bookThere)
            writeBookFile(real, rootsBook);
        // The user's path: real folders down to the link at depth, which leads into root's tree.
        const QString linkedFrom = dir_->path() + "/" + QStringList(levels.mid(0, depth)).join('/');
        QVERIFY(QDir().mkpath(linkedFrom));
        const QString link = QDir::cleanPath(linkedFrom + "/" + levels[depth]);
        const QString pointsTo = roots.path() + "/" + QStringList(levels.mid(0, depth + 1)).join('/');
        QVERIFY(QFile::link(pointsTo, link));
        // Only the link belongs to nobody; every folder it leads into belongs to root.
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody->pw_uid, uid_t(-1)), 0);
        const QString folder = dir_->path() + "/" + levels.join('/');

        PhoneBookStore book;
        const BookFileResult loaded = LoadBook(book, folder);
        QCOMPARE(loaded.outcome, BookFileOutcome::UntrustedLink);
        QVERIFY2(loaded.error.contains(QStringLiteral("through the link \"%1\" to \"%2\"").arg(link, pointsTo)),
                 qPrintable(loaded.error));

        PhoneBookStore fresh = bookOfNewEntries({{"Book", "", "", ""}});
        fresh.BookFileIdentity = FileIdentity::ofPath(bookPath(folder));
        const BookFileResult saved = SaveBook(fresh, folder);
        QCOMPARE(saved.outcome, BookFileOutcome::NotSaved);
        QVERIFY2(saved.error.contains(QStringLiteral("the link \"%1\" to \"%2\"").arg(link, pointsTo)),
                 qPrintable(saved.error));
        // With no book at the start, the refused save must not create one: readBookFile gives
        // "<missing>" and the real folder stays empty.
        QCOMPARE(readBookFile(real), bookThere ? rootsBook : QByteArray("<missing>"));
        QCOMPARE(namesInFolder(real), bookThere ? QStringList{BookFileName} : QStringList{});
    }

    void aLinkOfTheFilesOwnerIsFollowed()
    {
        if (::geteuid() != 0)
            QSKIP("only root saves through another user's link");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        QTemporaryDir elsewhere;
        writeBookFile(elsewhere.path(), bookFileBytes({{"Theirs", "", "", ""}}));
        const QByteArray target = QFile::encodeName(bookPath(elsewhere.path()));
        // Both the target and the link belong to nobody, so the link's owner owns the file and the
        // link is followed.
        QCOMPARE(::chown(target.constData(), nobody->pw_uid, uid_t(-1)), 0);
        const QString link = bookPath(dir_->path());
        QVERIFY(QFile::link(bookPath(elsewhere.path()), link));
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody->pw_uid, uid_t(-1)), 0);
        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"Added", "", "", ""}));
        // The save writes through the link. The target holds both entries, the link is still a
        // link rather than a regular file, and the target still belongs to nobody.
        QVERIFY(SaveBook(book, dir_->path()).ok());
        QCOMPARE(readBookFile(elsewhere.path()), bookFileBytes({{"Theirs", "", "", ""}, {"Added", "", "", ""}}));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(statusOf(bookPath(elsewhere.path())).st_uid, nobody->pw_uid);
    }

    // Root with a user's HOME and no book yet: what the program makes there is the user's.
    void whatRootMakesInAnotherUsersFolderIsTheirs()
    {
        if (::geteuid() != 0)
            QSKIP("only root makes files in another user's folder");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        const QString home = dir_->path();
        // The home folder is given to nobody and their group, so everything created under it must
        // end up theirs.
        QCOMPARE(::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        const QString folder = home + "/.local/share/Tavorine";
        // An empty QString is the success value. The check that follows covers every folder made,
        // not only the last one.
        QCOMPARE(CreateBookDirectory(folder), QString());
        for (const QString &made : {home + "/.local", home + "/.local/share", folder}) {
            QCOMPARE(statusOf(made).st_uid, nobody->pw_uid);
            QCOMPARE(statusOf(made).st_gid, nobody->pw_gid);
            // Each created folder must be 0700 as well as belonging to nobody's user and group.
            QCOMPARE(statusOf(made).st_mode & 07777, mode_t(0700));
        }
        PhoneBookStore book;
        QVERIFY(LoadBook(book, folder).ok()); // leaves an empty book
        QCOMPARE(statusOf(bookPath(folder)).st_uid, nobody->pw_uid);
        // Removing the file makes the saves below create the book afresh.
        QVERIFY(QFile::remove(bookPath(folder)));
        // Both rounds run, one with unnamed files and one with them turned off, and each must end
        // with a file belonging to nobody at 0600.
        for (const bool unnamedFiles : {true, false}) {
            FaultySystemCalls system;
            if (!unnamedFiles)
                system.withoutUnnamedFiles();
            QVERIFY(SaveBook(book, folder, FileIdentity::ofPath(bookPath(folder))).ok());
            QCOMPARE(statusOf(bookPath(folder)).st_uid, nobody->pw_uid);
            QCOMPARE(statusOf(bookPath(folder)).st_gid, nobody->pw_gid);
            QCOMPARE(statusOf(bookPath(folder)).st_mode & 07777, mode_t(0600));
            // Removed again so that the next round also has to create the file.
            QVERIFY(QFile::remove(bookPath(folder)));
        }
    }

    void anOwnerThatCannotBeGivenLeavesTheBookAsItWas()
    {
        if (::geteuid() != 0)
            QSKIP("only root may save a book of another user's");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        writeBookFile(dir_->path(), bookFileBytes({{"Theirs", "", "", ""}}));
        const QByteArray path = QFile::encodeName(bookPath(dir_->path()));
        // The book belongs to nobody with root's own group at mode 0640, so a save that ended up
        // as root's would drop nobody's access.
        QCOMPARE(::chown(path.constData(), nobody->pw_uid, getegid()), 0);
        QCOMPARE(::chmod(path.constData(), 0640), 0);

        PhoneBookStore book;
        QVERIFY(LoadBook(book, dir_->path()).ok());
        QVERIFY(book.AppendEntry({"Added by root", "", "", ""}));
        for (const bool unnamedFiles : {true, false}) {
            // A file system that keeps no owners (a FAT stick) refuses every change of owner:
            // the book would become root's, which its owner could not read, so it stays as it is.
            FaultySystemCalls system;
            if (!unnamedFiles)
                system.withoutUnnamedFiles();
            // Every change of owner fails with EPERM in both rounds, and each save must report
            // NotSaved with this message.
            system.failures[SaveStep::GiveOwner] = EPERM;
            const BookFileResult saved = SaveBook(book, dir_->path());
            QCOMPARE(saved.outcome, BookFileOutcome::NotSaved);
            QVERIFY2(saved.error.contains("owner and group could not be kept"), qPrintable(saved.error));
        }
        // After both refused saves, the owner, mode, content and folder are all as they were
        // before.
        const struct stat status = statusOf(bookPath(dir_->path()));
        QCOMPARE(status.st_uid, nobody->pw_uid);
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
        QCOMPARE(readBookFile(dir_->path()), bookFileBytes({{"Theirs", "", "", ""}}));
        QCOMPARE(namesInFolder(dir_->path()), QStringList{BookFileName});
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBookFilePrivacy)
#include "test_book_file_privacy.moc"
