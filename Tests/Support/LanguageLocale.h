#pragma once
// The locale a user of each of the program's languages has, for the number and date forms a
// picture in that language shows: the system locale scripts/snapshot gives each language's run
// (en_US, de_DE, es_ES, fr_FR, pt_PT). Header-only, for the tests and the screens' pictures.

#include <QLocale>
#include <QString>

namespace plenwick::testkit {

inline QLocale localeOf(const QString& language)
{
    const QString name = QString(language).replace(u'-', u'_');
    return QLocale(name.contains(u'_') ? name : QLocale(name).name());
}

} // namespace plenwick::testkit
