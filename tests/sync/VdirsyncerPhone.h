#pragma once

// A phone on the other side of the address book: vdirsyncer syncing it into a folder of
// .vcf files, which the test edits as a phone's contacts app would, rewriting a card whole
// with only the properties it knows.

#include "SyncSides.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class VdirsyncerPhone
{
public:
    // Why vdirsyncer could not be set up, or an empty string.
    QString setUp(const QString &url, const QString &user, const QString &password)
    {
        QDir(dir_.path()).mkpath(QStringLiteral("cards"));
        QDir(dir_.path()).mkpath(QStringLiteral("status"));
        QString config = QStringLiteral("[general]\nstatus_path = \"%1/status/\"\n[pair phone]\na = \"local\"\nb = \"remote\"\n"
                                        "collections = null\n[storage local]\ntype = \"filesystem\"\npath = \"%1/cards/\"\n"
                                        "fileext = \".vcf\"\n[storage remote]\ntype = \"carddav\"\nurl = \"%2\"\n")
                             .arg(dir_.path(), url);
        if (!user.isEmpty())
            config += QStringLiteral("username = \"%1\"\npassword = \"%2\"\n").arg(user, password);
        QFile file(dir_.filePath(QStringLiteral("config")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
            return QStringLiteral("cannot write vdirsyncer's configuration");
        file.close();
        const QString discovered = run({QStringLiteral("discover"), QStringLiteral("phone")});
        return discovered.isEmpty() ? sync() : discovered;
    }

    // Why the sync failed, or an empty string.
    QString sync() { return run({QStringLiteral("sync")}); }

    QStringList summary() const
    {
        QStringList all;
        for (const QString &name : cards().entryList({QStringLiteral("*.vcf")})) {
            QString problem;
            bool exact = true;
            const auto entry = EntryOfCard(readCard(name), &problem, &exact);
            all.append(entry ? summaryOf(*entry) : QStringLiteral("<unreadable %1>").arg(name));
        }
        all.sort();
        return all;
    }

    void add(const QString &uid, const QString &name, const QString &phone) { write(uid + ".vcf", phoneCard(uid, name, phone)); }

    void edit(const QString &name, const QString &newName, const QString &phone)
    {
        const QString file = fileOf(name);
        write(file, phoneCard(UidOfCard(readCard(file)), newName, phone));
    }

    void remove(const QString &name) { cards().remove(fileOf(name)); }

    // Where the phone keeps its cards, for the test's own programs to write and read them.
    QString folder() const { return cards().path(); }
    QString pathOf(const QString &name) const { return cards().filePath(fileOf(name)); }

private:
    QDir cards() const { return QDir(dir_.filePath(QStringLiteral("cards"))); }

    QByteArray readCard(const QString &name) const
    {
        QFile file(cards().filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void write(const QString &name, const QByteArray &card)
    {
        QFile file(cards().filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(card) != card.size())
            qFatal("cannot write a phone's card");
    }

    QString fileOf(const QString &name) const
    {
        for (const QString &file : cards().entryList({QStringLiteral("*.vcf")})) {
            QString problem;
            bool exact = true;
            const auto entry = EntryOfCard(readCard(file), &problem, &exact);
            if (entry && entry->Name == name)
                return file;
        }
        qFatal("the phone has no card of %s", qPrintable(name));
    }

    QString run(const QStringList &arguments)
    {
        QProcess vdirsyncer;
        vdirsyncer.setProcessChannelMode(QProcess::MergedChannels);
        vdirsyncer.start(QStringLiteral("vdirsyncer"), QStringList{QStringLiteral("-c"), dir_.filePath(QStringLiteral("config"))} + arguments);
        vdirsyncer.closeWriteChannel(); // it asks nothing of a test
        if (!vdirsyncer.waitForFinished(60000) || vdirsyncer.exitCode() != 0)
            return QStringLiteral("vdirsyncer %1 failed: %2").arg(arguments.join(' '), QString::fromUtf8(vdirsyncer.readAll()));
        return {};
    }

    QTemporaryDir dir_;
};
