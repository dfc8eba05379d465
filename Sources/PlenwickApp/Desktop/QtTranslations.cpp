#include "Desktop/QtTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace plenwick::QtTranslations {

namespace {

// Words of Qt's catalogue that a language's desktops write otherwise, asked before the catalogue:
// Spanish desktops name the control key "Ctrl" in shortcuts ("Ctrl+K"), where Qt's catalogue
// spells it out ("Control+K").
class DesktopWords : public QTranslator {
public:
    explicit DesktopWords(const QString& language) : m_language(language.section(u'-', 0, 0)) {}

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (m_language == u"es" && qstrcmp(context, "QShortcut") == 0 && qstrcmp(sourceText, "Ctrl") == 0)
            return QStringLiteral("Ctrl");
        return QString();
    }

private:
    QString m_language;
};

// Qt's catalogue and, above it, the desktop's words.
struct Installed {
    std::unique_ptr<QTranslator> catalogue;
    std::unique_ptr<QTranslator> desktopWords;
};

Installed& installed()
{
    static Installed translators;
    return translators;
}

} // namespace

QString folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool install(const QString& language)
{
    Installed& current = installed();
    for (std::unique_ptr<QTranslator>* translator : {&current.desktopWords, &current.catalogue}) {
        if (*translator) {
            QCoreApplication::removeTranslator(translator->get());
            translator->reset();
        }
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
    current.catalogue = std::move(translator);
    // Installed later, so asked first.
    auto words = std::make_unique<DesktopWords>(language);
    if (QCoreApplication::installTranslator(words.get()))
        current.desktopWords = std::move(words);
    return true;
}

} // namespace plenwick::QtTranslations
