/*
 * Looks up user-visible text by key in the engine's bundle, loaded once from resources, and in an
 * application bundle that can be replaced at run time. A catalogue is chosen by the override
 * language first, then by the preferred languages, then English. The override, the chosen
 * languages and the application bundle live in locked values that any thread may read or set.
 * `format()` fills printf-style placeholders (%d, %i, %u with up to two "l", and %@), optionally
 * positional.
 */
#include "Support/CoreStrings.h"

#include "Support/LockedValue.h"
#include "Support/Plural.h"

#include <QLocale>

namespace plenwick::CoreStrings {

namespace {

LockedValue<std::optional<QString>> overrideValue;

// A function-local static is built on first use, so callers running during other static
// initialisation still find it constructed.
LockedValue<QStringList>& chosenLanguages()
{
    static LockedValue<QStringList> languages;
    return languages;
}

LockedValue<StringBundle>& applicationCatalogues()
{
    static LockedValue<StringBundle> bundle;
    return bundle;
}

// The length of the conversion that `rest` (the text after "%" and any "n$") starts with, or 0
// when it is not one we fill.
qsizetype conversionLength(QStringView rest)
{
    // "%@" is one character. Otherwise up to two "l" may come before d, i or u, so "lld" gives 3
    // and "lf" gives 0.
    if (rest.startsWith(u'@'))
        return 1;
    qsizetype length = 0;
    while (length < 2 && length < rest.size() && rest.at(length) == u'l')
        ++length;
    if (length < rest.size()) {
        const QChar c = rest.at(length);
        if (c == u'd' || c == u'i' || c == u'u')
            return length + 1;
    }
    return 0;
}

} // namespace

QString localized(const QString& key)
{
    if (key.isEmpty())
        return key;
    const auto found =
        translation(key, {engineBundle(), applicationBundle()}, overrideLanguage(), preferredLanguages());
    // Without any translation, the key itself is shown.
    return found ? found->entry.text : key;
}

QString localized(const QString& key, const QList<FormatArg>& args)
{
    // Translation comes first, so the placeholders filled are those of the translated text, and
    // positional ones can reorder the arguments.
    return format(localized(key), args);
}

QString counted(const QString& key, qint64 count)
{
    if (key.isEmpty())
        return key;
    const auto found =
        translation(key, {engineBundle(), applicationBundle()}, overrideLanguage(), preferredLanguages());
    // The plural category follows the language that answered, so an English fallback uses English
    // plural rules for the count.
    return found ? found->entry.form(Plural::categoryName(Plural::category(found->language, count))) : key;
}

QString format(const QString& format, const QList<FormatArg>& args)
{
    QString out;
    out.reserve(format.size() + 16 * args.size());
    qsizetype next = 0;
    const qsizetype size = format.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < size && format.at(i + 1) == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        // Optional position: digits followed by "$", counted from 1.
        qsizetype at = i + 1;
        qsizetype position = 0;
        // Digits stop accumulating once the position reaches 1000. "%12345$d" reads 1234, then
        // meets "5" instead of "$", and its "%" is copied literally.
        while (at < size && format.at(at) >= u'0' && format.at(at) <= u'9' && position < 1000) {
            position = position * 10 + (format.at(at).unicode() - u'0');
            ++at;
        }
        const bool positional = at > i + 1;
        if (positional) {
            // A digit run without "$", or "%0$", is not a placeholder. The "%" is copied and the
            // digits then follow as plain text.
            if (at >= size || format.at(at) != u'$' || position == 0) {
                out += c;
                ++i;
                continue;
            }
            ++at;
        }
        const qsizetype length = conversionLength(QStringView(format).mid(at));
        // Unknown conversions such as "%f" are copied through as written.
        if (length == 0) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype end = at + length;
        // Positional placeholders leave the sequential counter alone: in "%2$d %d" the plain %d
        // takes the first argument.
        const qsizetype index = positional ? position - 1 : next++;
        if (index < args.size())
            out += args.at(index).text();
        else
            out += QStringView(format).mid(i, end - i);
        i = end;
    }
    return out;
}

std::optional<QString> overrideLanguage()
{
    return overrideValue.get();
}

void setOverrideLanguage(const std::optional<QString>& language)
{
    overrideValue.set(language);
}

const StringBundle& engineBundle()
{
    static const StringBundle bundle = StringBundle::load(QStringLiteral(":/strings"));
    return bundle;
}

void setApplicationCatalogues(const QString& folder)
{
    // An empty folder resets the application bundle to an empty one. Otherwise the folder is
    // loaded at once and replaces the previous bundle.
    applicationCatalogues().set(folder.isEmpty() ? StringBundle() : StringBundle::load(folder));
}

StringBundle applicationBundle()
{
    return applicationCatalogues().get();
}

QStringList preferredLanguages()
{
    // Languages set through `setPreferredLanguages` win; an empty list falls back to the system's
    // languages.
    if (QStringList chosen = chosenLanguages().get(); !chosen.isEmpty())
        return chosen;
    return systemLanguages();
}

QStringList systemLanguages()
{
    // The system locale of a Unix process is fixed by its environment at start, so one reading
    // serves the whole run.
    static const QStringList languages = QLocale::system().uiLanguages();
    return languages;
}

void setPreferredLanguages(const QStringList& languages)
{
    chosenLanguages().set(languages);
}

const StringBundle::Catalogue* catalogue(const StringBundle& bundle, const QString& language)
{
    // Without this check, an empty code's empty prefix would match the first listed localisation.
    if (language.isEmpty())
        return nullptr;
    const QStringList codes = bundle.localisations();
    for (const QString& code : codes) {
        if (code.compare(language, Qt::CaseInsensitive) == 0)
            return bundle.catalogue(code);
    }
    // After an exact, case-insensitive match fails, the first code sharing the first two letters
    // is used: "de-AT" finds "de" or "de-DE", whichever the bundle lists first.
    const QString prefix = language.left(2).toLower();
    for (const QString& code : codes) {
        if (code.toLower().startsWith(prefix))
            return bundle.catalogue(code);
    }
    return nullptr;
}

const StringBundle::Catalogue* answeringCatalogue(const StringBundle& bundle, const std::optional<QString>& language,
                                                  const QStringList& preferred)
{
    // If the bundle lacks the override language, the preferred list is still tried.
    if (language) {
        if (const auto* narrowed = catalogue(bundle, *language))
            return narrowed;
    }
    for (const QString& wanted : preferred) {
        if (const auto* own = catalogue(bundle, wanted))
            return own;
    }
    return nullptr;
}

std::optional<Translation> translation(const QString& key, const QList<StringBundle>& candidates,
                                       const std::optional<QString>& language, const QStringList& preferred)
{
    QList<const StringBundle::Catalogue*> answering;
    answering.reserve(candidates.size());
    // Candidates are searched in order, and the first chosen catalogue holding the key wins. Each
    // choice is remembered so the English pass can skip tables it has already searched.
    for (const StringBundle& bundle : candidates) {
        const auto* table = answeringCatalogue(bundle, language, preferred);
        answering.append(table);
        if (table) {
            if (const auto* entry = table->find(key))
                return Translation{table->language(), *entry};
        }
    }
    // A partly translated language shows English where it has gaps, and the English table may
    // say more than the key (the singular of a counted phrase). Asked only after every
    // candidate's own language, so the application's translation beats the engine's English.
    const QString english = StringBundle::developmentLanguage();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const auto* table = candidates.at(i).catalogue(english);
        if (!table || table == answering.at(i))
            continue;
        if (const auto* entry = table->find(key))
            return Translation{table->language(), *entry};
    }
    // No candidate holds the key in any language tried; the callers here then show the key itself.
    return std::nullopt;
}

} // namespace plenwick::CoreStrings
