/*
 * Builds a template in which each caption follows an empty line and every line ends in CR LF.
 */
#include "book/EntryTemplates.h"

QString EntryTemplates::TemplateOf(const QStringList &captions)
{
    QString text;
    for (const QString &caption : captions)
        text += QStringLiteral("\r\n") + caption + QStringLiteral("\r\n");
    return text;
}
