/*
 * Gathers the program's facts about itself: the interface catalogues, the languages a run prefers
 * and how they match those catalogues, the locale probe's line, and the version and desktop id
 * fixed at build time. Nothing is kept between calls.
 */
#include "ProgramFacts.h"

#include "InterfaceStrings.h"
#include "LaunchOptions.h"
#include "Support/CoreStrings.h"

namespace plenwick::ProgramFacts {

StringBundle localisations()
{
    return StringBundle::load(InterfaceStrings::catalogueFolder());
}

// The command-line list is taken whole, in its own order. Stored and system codes are then
// appended, skipping empty ones and codes already present. Example: "-AppleLanguages (de)", stored
// ["en", "de"] and system ["fr"] give ["de", "en", "fr"]. A switch whose value fails to parse
// starts the list empty.
QStringList startLanguages(const QStringList& arguments, const QStringList& stored, const QStringList& system)
{
    QStringList languages;
    if (const auto value = switchValue(arguments, LaunchOptions::appleLanguagesSwitch)) {
        if (const auto given = LaunchOptions::parseOldStyleList(*value))
            languages = *given;
    }
    for (const QString& language : stored + system) {
        if (!language.isEmpty() && !languages.contains(language))
            languages.append(language);
    }
    return languages;
}

// Each code is appended as the catalogue's own language, not as asked. Two codes that CoreStrings
// matches to one catalogue therefore appear once.
QStringList preferredLocalizations(const StringBundle& bundle, const QStringList& appleLanguages,
                                   const QStringList& preferred)
{
    QStringList result;
    for (const QString& language : appleLanguages + preferred) {
        const StringBundle::Catalogue* found = CoreStrings::catalogue(bundle, language);
        if (found && !result.contains(found->language()))
            result.append(found->language());
    }
    if (result.isEmpty())
        result.append(StringBundle::developmentLanguage());
    return result;
}

// Uses the bundle's exact catalogue lookup in the given order, and the first catalogue that holds
// the key wins. Example: ["de", "en"], where only "en" has the key with "ok", gives "de,en ok".
QString probeLine(const StringBundle& bundle, const QStringList& preferredLocalizations)
{
    static const QString probeKey = QStringLiteral("__probe__");
    QString answer = QStringLiteral("MISSING");
    for (const QString& code : preferredLocalizations) {
        const StringBundle::Catalogue* table = bundle.catalogue(code);
        if (const auto* entry = table ? table->find(probeKey) : nullptr) {
            answer = entry->text;
            break;
        }
    }
    return preferredLocalizations.join(u',') + u' ' + answer;
}

QString version()
{
    return QStringLiteral(PLENWICK_VERSION);
}

QString desktopId()
{
    return QStringLiteral(PLENWICK_APP_ID);
}

std::optional<QVariant> infoValue(const QString&)
{
    return std::nullopt;
}

} // namespace plenwick::ProgramFacts
