// Measures tavorine --sync against vdirsyncer doing the same work with the same server, a
// Radicale started here: the first sync of a full book into an empty address book, then a
// sync with one change on each side. Prints each time and its ratio to vdirsyncer's.
//
// sync_bench [ENTRIES] [--filled]   (32,767 by default: a full book)
//
// With --filled each address book already holds the book's cards, written into Radicale's
// folder as if each had been put, so that the first sync pairs them rather than puts them:
// Radicale takes longer for each card put the more the address book holds, and a full
// book's cards put one by one take hours for either tool.

#include "SampleBook.h"

#include "book/BookFile.h"
#include "sync/SyncedCards.h"

#include "DavServers.h" // the tests' Radicale, started on 127.0.0.1 at a free port

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUuid>

#include <cstdio>
#include <stdexcept>

namespace {

// Thrown, so that the server and the folders are cleared away on the way out.
[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

// Runs a program to its end; its time in milliseconds.
double timed(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAll())));
    return clock.nsecsElapsed() / 1e6;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// A phone's edit of one card on the server: the first one listed, its number replaced.
void changeOnServer(const DavServer &server, const QString &addressBook)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-u"), server.user() + ':' + server.password(),
                                        QStringLiteral("-X"), QStringLiteral("PROPFIND"), QStringLiteral("-H"),
                                        QStringLiteral("Depth: 1"), addressBook});
    curl.waitForFinished(-1);
    const QByteArray listing = curl.readAllStandardOutput();
    const qsizetype at = listing.indexOf(".vcf</");
    const qsizetype start = listing.lastIndexOf('>', at) + 1;
    const QString href = QString::fromUtf8(listing.mid(start, at + 4 - start));
    if (href.isEmpty())
        fail(QStringLiteral("the address book %1 lists no card").arg(addressBook));
    const QString url = server.root() + href.mid(1);
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-u"), server.user() + ':' + server.password(), url});
    curl.waitForFinished(-1);
    QByteArray card = curl.readAllStandardOutput();
    const qsizetype tel = card.indexOf("\nTEL");
    const qsizetype value = card.indexOf(':', tel) + 1;
    card.replace(value, card.indexOf('\r', value) - value, "+49 30 5550100");
    writeFile(QDir::temp().filePath(QStringLiteral("sync_bench_card.vcf")), card);
    if (server.curl({QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("-H"), QStringLiteral("Content-Type: text/vcard"),
                     QStringLiteral("--data-binary"), '@' + QDir::temp().filePath(QStringLiteral("sync_bench_card.vcf")), url})
        / 100 != 2)
        fail(QStringLiteral("cannot change %1").arg(url));
}

struct Row
{
    double tavorine = 0;
    double vdirsyncer = 0;
};

void print(const char *what, const Row &row)
{
    std::printf("%-28s tavorine %10.0f ms   vdirsyncer %10.0f ms   ratio %5.2f\n", what, row.tavorine, row.vdirsyncer,
                row.tavorine / row.vdirsyncer);
}

} // namespace

int run(const QStringList &arguments)
{
    const bool filled = arguments.contains(QStringLiteral("--filled"));
    const QStringList counts = arguments.filter(QRegularExpression(QStringLiteral("^[0-9]+$")));
    const int count = counts.isEmpty() ? MaxEntries : counts.front().toInt();
    const QString tavorine = QCoreApplication::applicationDirPath() + "/tavorine";
    DavServer server(DavServer::Radicale);
    const QString problem = server.start();
    if (!problem.isEmpty())
        fail(problem);
    if (!server.makeAddressBook(QStringLiteral("tavorine")) || !server.makeAddressBook(QStringLiteral("vdirsyncer")))
        fail(QStringLiteral("cannot make the address books"));
    const QVector<PhoneEntry> entries = MakeSampleEntries(count);
    const QString password = QStringLiteral("printf '%s\\n' '%1'").arg(server.password());
    Row first;
    Row incremental;
    // One UID each: vdirsyncer takes a folder's cards of one UID for one contact.
    const auto uidOf = [](int i) { return QUuid::createUuidV5(QUuid(), QByteArray::number(i)).toString(QUuid::WithoutBraces); };
    if (filled) {
        for (const QString &name : {QStringLiteral("tavorine"), QStringLiteral("vdirsyncer")}) {
            for (int i = 0; i < count; ++i)
                writeFile(QDir(server.radicaleFolder(name)).filePath(uidOf(i) + QStringLiteral(".vcf")),
                          CardOfEntry(entries[i], QStringLiteral("urn:uuid:") + uidOf(i)));
            // Radicale reads each card once, at the first listing, and keeps what it read.
            const double reading = timed(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                                  QStringLiteral("-u"), server.user() + ':' + server.password(),
                                                                  QStringLiteral("-X"), QStringLiteral("PROPFIND"), QStringLiteral("-H"),
                                                                  QStringLiteral("Depth: 1"), QStringLiteral("--data"),
                                                                  QStringLiteral("<propfind xmlns=\"DAV:\"><prop><getetag/></prop></propfind>"),
                                                                  server.addressBookUrl(name)});
            std::printf("Radicale's first listing of %s: %.0f ms\n", qPrintable(name), reading);
        }
    }

    // Tavorine: the book's file, synced into its address book.
    QTemporaryDir bookDir;
    writeFile(QDir(bookDir.path()).filePath(BookFileName), MakeSampleBookFile(count));
    const QString tavorineBook = server.addressBookUrl(QStringLiteral("tavorine"));
    first.tavorine = timed(tavorine, {QStringLiteral("--sync"), tavorineBook, QStringLiteral("--user"), server.user(),
                                      QStringLiteral("--password-command"), password, QStringLiteral("--book"), bookDir.path()});
    PhoneBookStore book;
    if (!LoadBook(book, bookDir.path()).ok())
        fail(QStringLiteral("the synced book does not load"));
    PhoneEntry changed = book.EntryAt(count / 2);
    changed.Phones = QStringLiteral("Home Phone: +49 30 5550199\r\n");
    book.ReplaceEntryAt(count / 2, changed);
    book.BookChanged = true;
    if (!SaveBook(book, bookDir.path()).ok())
        fail(QStringLiteral("cannot save the changed book"));
    changeOnServer(server, tavorineBook);
    incremental.tavorine = timed(tavorine, {QStringLiteral("--sync"), QStringLiteral("--password-command"), password,
                                            QStringLiteral("--book"), bookDir.path()});

    // vdirsyncer: the same contacts as a folder of cards, synced into its empty address book.
    QTemporaryDir phoneDir;
    const QDir phone(phoneDir.path());
    phone.mkpath(QStringLiteral("cards"));
    phone.mkpath(QStringLiteral("status"));
    for (int i = 0; i < count; ++i)
        writeFile(phone.filePath(QStringLiteral("cards/%1.vcf").arg(uidOf(i))), CardOfEntry(entries[i], QStringLiteral("urn:uuid:") + uidOf(i)));
    const QString vdirsyncerBook = server.addressBookUrl(QStringLiteral("vdirsyncer"));
    writeFile(phone.filePath(QStringLiteral("config")),
              QStringLiteral("[general]\nstatus_path = \"%1/status/\"\n[pair phone]\na = \"local\"\nb = \"remote\"\n"
                             "collections = null\n[storage local]\ntype = \"filesystem\"\npath = \"%1/cards/\"\nfileext = \".vcf\"\n"
                             "[storage remote]\ntype = \"carddav\"\nurl = \"%2\"\nusername = \"%3\"\npassword = \"%4\"\n")
                  .arg(phone.path(), vdirsyncerBook, server.user(), server.password())
                  .toUtf8());
    const QStringList vdirsyncer = {QStringLiteral("-c"), phone.filePath(QStringLiteral("config"))};
    timed(QStringLiteral("vdirsyncer"), vdirsyncer + QStringList{QStringLiteral("discover"), QStringLiteral("phone")});
    first.vdirsyncer = timed(QStringLiteral("vdirsyncer"), vdirsyncer + QStringList{QStringLiteral("sync")});
    const QDir cards(phone.filePath(QStringLiteral("cards")));
    QFile card(cards.filePath(cards.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name).value(count / 2)));
    if (!card.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(card.fileName()));
    QByteArray bytes = card.readAll();
    card.close();
    bytes.replace("\r\nEND:VCARD", "\r\nNOTE:changed on the desktop\r\nEND:VCARD");
    writeFile(card.fileName(), bytes);
    changeOnServer(server, vdirsyncerBook);
    incremental.vdirsyncer = timed(QStringLiteral("vdirsyncer"), vdirsyncer + QStringList{QStringLiteral("sync")});

    std::printf("%d entries, Radicale %s\n", count, qPrintable(server.root()));
    print(filled ? "first sync, each side full" : "first sync, into an empty book", first);
    print("one change on each side", incremental);
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it is measured, into a file too
    try {
        return run(app.arguments().mid(1));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sync_bench: %s\n", error.what());
        return 1;
    }
}
