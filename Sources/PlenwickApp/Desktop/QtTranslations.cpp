#include "Desktop/QtTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace plenwick::QtTranslations {

namespace {

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool install(const QString& language)
{
    std::unique_ptr<QTranslator>& current = installed();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (language.isEmpty() || language.section(u'-', 0, 0) == u"en" || !QCoreApplication::instance())
        return false;
    // The exact catalogue, then the bare language ("qtbase_pt_PT.qm", "qtbase_pt.qm"), each
    // named in full: Qt's own search would go on cutting the name down.
    const QString code = QString(language).replace(u'-', u'_');
    auto translator = std::make_unique<QTranslator>();
    bool loaded = false;
    for (const QString& candidate : {code, code.section(u'_', 0, 0)}) {
        const QString file = folder() + QStringLiteral("/qtbase_") + candidate + QStringLiteral(".qm");
        if (QFileInfo::exists(file) && translator->load(file)) {
            loaded = true;
            break;
        }
    }
    if (!loaded)
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    current = std::move(translator);
    return true;
}

} // namespace plenwick::QtTranslations
