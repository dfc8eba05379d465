/*
 * Looks interface texts up by their English key in the application catalogue, in a language kept
 * in one process-wide LockedValue, and returns the key itself when nothing translates it.
 * localized and counted do the same lookup; counted then picks the plural form for the count's
 * category.
 */
#include "InterfaceStrings.h"

#include "Support/CoreStrings.h"
#include "Support/LockedValue.h"
#include "Support/Plural.h"

namespace plenwick::InterfaceStrings {

namespace {

// A function-local static, created on first call, so no other global's start-up order matters.
LockedValue<std::optional<QString>>& languageValue()
{
    static LockedValue<std::optional<QString>> value;
    return value;
}

} // namespace

QString localized(const QString& key)
{
    if (key.isEmpty())
        return key;
    const auto found = CoreStrings::translation(key, {CoreStrings::applicationBundle()}, language(),
                                                CoreStrings::preferredLanguages());
    return found ? found->entry.text : key;
}

QString counted(const QString& key, qint64 count)
{
    if (key.isEmpty())
        return key;
    const auto found = CoreStrings::translation(key, {CoreStrings::applicationBundle()}, language(),
                                                CoreStrings::preferredLanguages());
    // The category uses the language of the catalogue that answered, which may differ from the
    // requested one, so its own plural rules apply.
    return found ? found->entry.form(Plural::categoryName(Plural::category(found->language, count))) : key;
}

std::optional<QString> language()
{
    return languageValue().get();
}

void setLanguage(const std::optional<QString>& language)
{
    languageValue().set(language);
}

QString shownLanguage()
{
    const StringBundle::Catalogue* table = CoreStrings::answeringCatalogue(CoreStrings::applicationBundle(), language(),
                                                                           CoreStrings::preferredLanguages());
    // When no catalogue answers, the development language is reported.
    return table ? table->language() : StringBundle::developmentLanguage();
}

QString catalogueFolder()
{
    return QStringLiteral(":/InterfaceStrings");
}

} // namespace plenwick::InterfaceStrings
