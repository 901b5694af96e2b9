/*
 * Runs --find: it builds a BookSearch from the text and reads the book that --book names. For each
 * entry that matches, it prints the entry's name on one line and the line holding the match,
 * separated by a tab. lineAt cuts that line out of the entry's text around the match position.
 */
#include "app/FindCommand.h"

#include "app/BookArgument.h"
#include "app/CommandLine.h"
#include "book/BookSearch.h"
#include "book/PhoneBookStore.h"
#include "ui/Controls.h"

#include <cstdio>

namespace {

// The line of the text that holds the position.
QString lineAt(const QString &text, qsizetype position)
{
    qsizetype start = position;
    // In "Home\nWork 555" at position 8, start stops at 5 and end at 13, giving "Work 555". A
    // "\r\n" ending is handled too, since either character stops the walk.
    while (start > 0 && text.at(start - 1) != u'\r' && text.at(start - 1) != u'\n')
        --start;
    qsizetype end = position;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    return text.mid(start, end - start);
}

} // namespace

int RunFindCommand(const QString &text, const QString &bookArgument)
{
    const BookSearch search(text, false);
    if (search.isEmpty())
        ExitWithError(QStringLiteral("--find needs a text to look for."));
    const PhoneBookStore book = LoadedBook(BookFoldersOf(bookArgument).readFrom);
    bool any = false;
    for (int index = 0; index < book.EntryCount(); ++index) {
        const std::optional<TextMatch> found = search.matchEntry(book, index);
        if (!found)
            continue;
        const PhoneEntry entry = book.EntryAt(index);
        const QString line = lineAt(TextOf(entry, found->text), found->from);
        std::printf("%s\t%s\n", qPrintable(oneLine(entry.Name)), qPrintable(line));
        any = true;
    }
    std::fflush(stdout);
    return any ? 0 : 1;
}
