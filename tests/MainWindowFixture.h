#pragma once

// A main window on a phone book file of the test's choosing, as the program starts it.

#include "BookFixture.h"
#include "FakePlatform.h"

#include "app/Startup.h"
#include "book/PhoneBookStore.h"
#include "ui/main/frmPhone.h"
#include "ui/main/TabControl.h"
#include "ui/Controls.h"

#include "ui/main/NameList.h"
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <memory>

struct MainWindowFixture
{
    FakePlatform platform;
    PhoneBookStore book;
    QPointer<frmPhone> window;

    // Starts the program on a file holding these entries (name, address, notes, phones);
    // no entries means no file at all.
    void start(const QVector<QVector<QByteArray>> &entries = {})
    {
        if (!entries.isEmpty())
            writeBookFile(platform.directory.path(), bookFileBytes(entries));
        window = OpenMainWindow(book, platform);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    ~MainWindowFixture()
    {
        book.BookChanged = false; // let the window go without asking
        delete window;
    }

    // Closes the main window as its close box does; a window that closes is destroyed.
    void close()
    {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QByteArray file() const { return readBookFile(platform.directory.path()); }

    QStringList listedNames() const
    {
        QStringList names;
        for (int i = 0; i < window->lstNames->count(); ++i)
            names.append(window->lstNames->itemText(i));
        return names;
    }

    QString selectedName() const
    {
        const int row = window->lstNames->currentRow();
        return row >= 0 ? window->lstNames->itemText(row) : QStringLiteral("<none>");
    }

    // What the three pages show: phones, address, its name box, notes, its name box.
    QStringList shownTexts() const
    {
        return {window->txtDisplay->text(), window->txtAdd->text(), window->txtAddName->text(),
                window->txtNotes->text(), window->txtNotesName->text()};
    }

    void trigger(const char *menuItem)
    {
        auto *action = window->findChild<QAction *>(QString::fromLatin1(menuItem));
        QVERIFY2(action, menuItem);
        action->trigger();
    }
};

inline QVector<QByteArray> entry(const QByteArray &name)
{
    return {name, name + " address", name + " notes", name + " phones"};
}
