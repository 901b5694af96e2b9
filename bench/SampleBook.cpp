/*
 * Builds repeatable sample phone-book entries and the serialised book file holding them. A fixed
 * seed makes every run produce the same names, numbers and texts, so the benchmark's inputs and
 * sizes stay the same from run to run.
 */
#include "SampleBook.h"

#include "book/BookFormat.h"

#include <QRandomGenerator>

QVector<PhoneEntry> MakeSampleEntries(int entries)
{
    static const QStringList firstNames = {
        "Anna", "Bernd", "Carla", "David", "\u00C9lise", "Frank", "Gr\u00E9goire", "Hanna", "Ingrid", "Jos\u00E9",
        "Karl", "Lena", "Martin", "N\u00FAria", "Olaf", "Paula", "Quentin", "Rosa", "S\u00F8ren", "Tom",
        "Ursula", "Victor", "Wanda", "Xavier", "Yvonne", "Zo\u00EB", "alex", "bea", "chris", "dana",
        "Emil", "Fatima", "Gustav", "Helga", "Ivan", "Julia", "Kai", "Lotte", "Mia", "Nils"};
    static const QStringList lastNames = {
        "M\u00FCller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker", "Schulz",
        "Hoffmann", "Sch\u00E4fer", "Koch", "Bauer", "Richter", "Klein", "Wolf", "Schr\u00F6der", "Neumann",
        "Schwarz", "Zimmermann", "Braun", "Kr\u00FCger", "Hofmann", "Hartmann", "Lange", "Schmitt", "Werner",
        "Schmitz", "Krause", "Meier", "Lehmann", "Schmid", "Schulze", "Maier", "K\u00F6hler", "Herrmann",
        "K\u00F6nig", "Walter", "Mayer", "Huber", "Kaiser", "Fuchs", "Peters", "Lang", "Scholz", "M\u00F6ller",
        "Wei\u00DF", "Jung", "Hahn", "Schubert", "Vogel", "Friedrich", "Keller", "G\u00FCnther", "Frank",
        "Berger", "Winkler", "Roth", "Beck", "Lorenz", "Baumann", "Franke", "Albrecht", "Schuster", "Simon",
        "Ludwig", "B\u00F6hm", "Winter", "Kraus", "Martin", "Schumacher", "Kr\u00E4mer", "Vogt", "Stein",
        "J\u00E4ger", "Otto", "Sommer", "Gro\u00DF", "Seidel", "Heinrich", "Brandt", "Haas", "Schreiber",
        "Graf", "Schulte", "Dietrich", "Ziegler", "Kuhn", "K\u00FChn", "Pohl", "Engel", "Horn", "Busch"};

    QRandomGenerator random(32767);
    QVector<PhoneEntry> book(entries);
    for (PhoneEntry &entry : book) {
        // The last and first names are drawn independently, so the same name pairs recur across a
        // large book.
        entry.Name = lastNames[random.bounded(int(lastNames.size()))] + ", "
                     + firstNames[random.bounded(int(firstNames.size()))];
        // bounded excludes its upper end, so this is a seven-digit number from 1000000 to 9999998,
        // used for both the home and the cell phone.
        const QString number = QString::number(random.bounded(1000000, 9999999));
        // Each field is CR LF lines of "Label: value" separated by blank lines, with some labels
        // left empty.
        entry.Phones = "\r\nHome Phone: 030 " + number + "\r\n\r\nCell Phone: 0171 " + number
                       + "\r\n\r\nWork Phone:\r\n\r\nPager:\r\n\r\nFax:\r\n";
        entry.Address = "\r\nAddress: " + QString::number(random.bounded(1, 200)) + " Hauptstra\u00DFe\r\n\r\nCity: "
                        + "Berlin\r\n\r\nState:\r\n\r\nZip: 10115\r\n\r\nEmail: " + entry.Name.left(6).toLower()
                        + "@example.org\r\n";
        // The day runs from 1 to 27, since bounded excludes 28.
        entry.Notes = "\r\nBirthDay: " + QString::number(random.bounded(1, 28)) + ".05.\r\n\r\nAnniversry:\r\n\r\n"
                      + "Other:\r\n\r\nNotes: met at the conference\r\n";
    }
    return book;
}

QByteArray MakeSampleBookFile(int entries)
{
    // A fresh book's blank entry makes way for the first sample entry.
    const QVector<PhoneEntry> sample = MakeSampleEntries(entries);
    PhoneBookStore book;
    QString problem;
    ParseBook(QByteArray(), book, &problem);
    book.AppendEntry(sample[0]);
    // Removing the blank only after appending keeps the book holding an entry at every step.
    book.RemoveEntryAt(0);
    for (int i = 1; i < sample.size(); ++i)
        book.AppendEntry(sample[i]);
    // The bytes of the whole book, blank entry gone and every sample entry in order.
    return *SerialiseBook(book, &problem);
}
