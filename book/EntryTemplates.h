#pragma once

#include <QString>
#include <QStringList>

// The fill-in templates from which the editor writes a new entry: the design texts of its
// three large boxes. Every line, the last one included, ends in CR LF. Contacts brought in
// from other programs are written into the same templates, as if typed into the editor.
namespace EntryTemplates {

// The captions, each with its colon, in the order the templates hold them.
inline const QString HomePhone = QStringLiteral("Home Phone:");
inline const QString CellPhone = QStringLiteral("Cell Phone:");
inline const QString WorkPhone = QStringLiteral("Work Phone:");
inline const QString Pager = QStringLiteral("Pager:");
inline const QString Fax = QStringLiteral("Fax:");
inline const QString Address = QStringLiteral("Address:");
inline const QString City = QStringLiteral("City:");
inline const QString State = QStringLiteral("State:");
inline const QString Zip = QStringLiteral("Zip:");
inline const QString Email = QStringLiteral("Email:");
inline const QString BirthDay = QStringLiteral("BirthDay:");
inline const QString Anniversary = QStringLiteral("Anniversry:"); // spelt as the editor has always shown it
inline const QString Other = QStringLiteral("Other:");
inline const QString Notes = QStringLiteral("Notes:");

inline const QStringList PhoneCaptions = {HomePhone, CellPhone, WorkPhone, Pager, Fax};
inline const QStringList AddressCaptions = {Address, City, State, Zip, Email};
inline const QStringList NotesCaptions = {BirthDay, Anniversary, Other, Notes};

// Each caption preceded by an empty line: "\r\nHome Phone:\r\n\r\nCell Phone:\r\n...".
QString TemplateOf(const QStringList &captions);

inline const QString PhoneTemplate = TemplateOf(PhoneCaptions);     // 63 characters
inline const QString AddressTemplate = TemplateOf(AddressCaptions); // 49 characters
inline const QString NotesTemplate = TemplateOf(NotesCaptions);     // 48 characters

} // namespace EntryTemplates
