/*
 * Produces counted phrases in the user's language. phrase() reads the override language from a
 * process-wide LockedValue. form() looks the key up through CoreStrings::translation and picks the
 * plural form by the category that category() gives for the matched language and count, and
 * CoreStrings::format then fills in the count. When no catalogue answers, the English text from
 * fallbackTable stands in, and a key missing from that table gives a bare "%d". The named
 * functions at the end each tie one table key to phrase().
 */
#include "Support/Plural.h"

#include "Support/CoreStrings.h"
#include "Support/LockedValue.h"

#include <algorithm>

namespace plenwick::Plural {

namespace {

// Empty when no override is set. It is read on any thread by phrase() and written by
// setOverrideLanguage.
LockedValue<std::optional<QString>> overrideValue;

// Searches the table in order; an unknown key gives a bare "%d", so the count still shows.
QString fallback(const QString& key)
{
    for (const auto& [tableKey, english] : fallbackTable()) {
        if (tableKey == key)
            return english;
    }
    return QStringLiteral("%d");
}

} // namespace

// These names choose the plural form through entry.form; other, and any value not listed, give
// "other".
QString categoryName(Category category)
{
    switch (category) {
    case Category::zero:
        return QStringLiteral("zero");
    case Category::one:
        return QStringLiteral("one");
    case Category::two:
        return QStringLiteral("two");
    case Category::few:
        return QStringLiteral("few");
    case Category::many:
        return QStringLiteral("many");
    case Category::other:
        break;
    }
    return QStringLiteral("other");
}

// Only French, Portuguese and Spanish have rules of their own, and every other language gets
// one/other. French gives one for 0 and 1, other for 2 and many for 2000000; Spanish 0 gives
// other; English 1000000 gives other.
Category category(const QString& language, qint64 count)
{
    // Magnitude without overflow for the most negative count.
    const quint64 n = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    // Tags compare without regard to case or to underscore versus hyphen: "pt_BR" and "PT-br" both
    // give code "pt-br" and base "pt".
    const QString code = language.toLower().replace(u'_', u'-');
    const QString base = code.section(u'-', 0, 0);
    // Zero is left out, so a Spanish count of 0 is other, not many.
    const bool wholeMillions = n != 0 && n % 1000000 == 0;
    // Portuguese as spoken in Portugal counts like English; the other variants like French.
    const bool european = code == u"pt-pt" || code.startsWith(u"pt-pt-");
    if (base == u"fr" || (base == u"pt" && !european)) {
        if (n <= 1)
            return Category::one;
        return wholeMillions ? Category::many : Category::other;
    }
    // Reached by Spanish and by European Portuguese. Only exactly 1 is one, so European Portuguese
    // 0 is other, unlike Brazilian.
    if (base == u"es" || base == u"pt") {
        if (n == 1)
            return Category::one;
        return wholeMillions ? Category::many : Category::other;
    }
    return n == 1 ? Category::one : Category::other;
}

// Tries the candidates in a fixed order, so the list has no repeats and keeps that order. French
// and Spanish give one, many, other; English gives one, other.
QList<Category> categories(const QString& language)
{
    // Each rule above gives every category it has at one of these counts.
    static constexpr qint64 kSamples[] = {0, 1, 2, 1000000};
    QList<Category> found;
    for (Category candidate :
         {Category::zero, Category::one, Category::two, Category::few, Category::many, Category::other}) {
        for (qint64 count : kSamples) {
            if (category(language, count) == candidate) {
                found.append(candidate);
                break;
            }
        }
    }
    return found;
}

// Built once on first use. Its order is not sorted, and keys() supplies the sorted list.
const QList<std::pair<QString, QString>>& fallbackTable()
{
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("count.items"), QStringLiteral("%d items")},
        {QStringLiteral("count.projects"), QStringLiteral("%d projects")},
        {QStringLiteral("count.macs"), QStringLiteral("%d Macs")},
        {QStringLiteral("count.toolchains"), QStringLiteral("%d toolchains")},
        {QStringLiteral("count.cleans"), QStringLiteral("%d cleans")},
        {QStringLiteral("count.files"), QStringLiteral("%d files")},
        {QStringLiteral("count.commits"), QStringLiteral("%d commits")},
        {QStringLiteral("count.changes"), QStringLiteral("%d uncommitted changes")},
        {QStringLiteral("count.untracked"), QStringLiteral("%d untracked entries")},
        {QStringLiteral("count.daysAgo"), QStringLiteral("%d days ago")},
        {QStringLiteral("count.itemsNeedAttention"), QStringLiteral("%d items need attention")},
        {QStringLiteral("count.itemsShown"), QStringLiteral("%d items shown")},
        {QStringLiteral("count.archives"), QStringLiteral("%d archive folders")},
        {QStringLiteral("count.pathsFailed"), QStringLiteral("%d paths could not be removed")},
        {QStringLiteral("count.locationsSkipped"), QStringLiteral("%d skipped locations")},
        {QStringLiteral("count.identicalFiles"), QStringLiteral("%d identical files")},
        {QStringLiteral("count.days"), QStringLiteral("%d days")},
        {QStringLiteral("count.worktrees"), QStringLiteral("%d worktrees")},
        {QStringLiteral("count.monthsAgo"), QStringLiteral("%d months ago")},
        {QStringLiteral("count.dormantProjectsHold"), QStringLiteral("%d projects without recent activity hold")},
        {QStringLiteral("count.localOnlyCommits"),
         QStringLiteral("%d commits across local branches are absent from known remote refs")},
        {QStringLiteral("count.worktreesDepending"), QStringLiteral("%d worktrees that depend on this folder")},
        {QStringLiteral("count.smallerItems"), QStringLiteral("%d smaller items")},
        {QStringLiteral("count.minutesAgo"), QStringLiteral("%d minutes ago")},
        {QStringLiteral("count.hoursAgo"), QStringLiteral("%d hours ago")},
    };
    return table;
}

const QStringList& keys()
{
    // std::sort on QString orders by UTF-16 code units.
    static const QStringList sorted = [] {
        QStringList list;
        for (const auto& entry : fallbackTable())
            list.append(entry.first);
        std::sort(list.begin(), list.end());
        return list;
    }();
    return sorted;
}

// The text is returned as found, with no plural form chosen and no count filled in.
QString format(const QString& key, const std::optional<QString>& language)
{
    // Counted phrases are the engine's own: the application's catalogues are never asked.
    const auto found =
        CoreStrings::translation(key, {CoreStrings::engineBundle()}, language, CoreStrings::preferredLanguages());
    return found ? found->entry.text : fallback(key);
}

QString form(const QString& key, qint64 count, const std::optional<QString>& language)
{
    // Uses the engine bundle and the preferred languages; the overload below lets callers supply
    // another bundle or list.
    return form(key, count, language, CoreStrings::engineBundle(), CoreStrings::preferredLanguages());
}

QString form(const QString& key, qint64 count, const std::optional<QString>& language, const StringBundle& bundle,
             const QStringList& preferred)
{
    const auto found = CoreStrings::translation(key, {bundle}, language, preferred);
    if (!found)
        return fallback(key);
    // found->language is the language that actually matched, which can differ from the one asked
    // for, and the plural rule follows it.
    return found->entry.form(categoryName(category(found->language, count)));
}

QString phrase(const QString& key, qint64 count)
{
    // The count is written in plain digits whatever the language, so the override's locale
    // changes only which catalogue and plural rule answer.
    return CoreStrings::format(form(key, count, overrideLanguage()), {FormatArg(count)});
}

std::optional<QString> overrideLanguage()
{
    return overrideValue.get();
}

void setOverrideLanguage(const std::optional<QString>& language)
{
    // nullopt clears the override. A reader on another thread sees either the old value or the new
    // one whole.
    overrideValue.set(language);
}

// Each wrapper passes one fixed key to phrase(); files(3), with no catalogue entry, formats the
// English "%d files" with 3.
QString items(qint64 count)
{
    return phrase(QStringLiteral("count.items"), count);
}
QString projects(qint64 count)
{
    return phrase(QStringLiteral("count.projects"), count);
}
QString macs(qint64 count)
{
    return phrase(QStringLiteral("count.macs"), count);
}
QString toolchains(qint64 count)
{
    return phrase(QStringLiteral("count.toolchains"), count);
}
QString cleans(qint64 count)
{
    return phrase(QStringLiteral("count.cleans"), count);
}
QString files(qint64 count)
{
    return phrase(QStringLiteral("count.files"), count);
}
QString commits(qint64 count)
{
    return phrase(QStringLiteral("count.commits"), count);
}
QString changes(qint64 count)
{
    return phrase(QStringLiteral("count.changes"), count);
}
QString untracked(qint64 count)
{
    return phrase(QStringLiteral("count.untracked"), count);
}
QString daysAgo(qint64 count)
{
    return phrase(QStringLiteral("count.daysAgo"), count);
}
// The key name differs from this function's name, so renaming one needs care in both here and
// fallbackTable.
QString itemsNeedingAttention(qint64 count)
{
    return phrase(QStringLiteral("count.itemsNeedAttention"), count);
}
QString itemsShown(qint64 count)
{
    return phrase(QStringLiteral("count.itemsShown"), count);
}
// Here too the key, count.archives, differs from the function name.
QString archiveFolders(qint64 count)
{
    return phrase(QStringLiteral("count.archives"), count);
}
QString pathsFailed(qint64 count)
{
    return phrase(QStringLiteral("count.pathsFailed"), count);
}
QString locationsSkipped(qint64 count)
{
    return phrase(QStringLiteral("count.locationsSkipped"), count);
}
QString identicalFiles(qint64 count)
{
    return phrase(QStringLiteral("count.identicalFiles"), count);
}
QString days(qint64 count)
{
    return phrase(QStringLiteral("count.days"), count);
}
QString worktrees(qint64 count)
{
    return phrase(QStringLiteral("count.worktrees"), count);
}
QString monthsAgo(qint64 count)
{
    return phrase(QStringLiteral("count.monthsAgo"), count);
}
QString dormantProjectsHold(qint64 count)
{
    return phrase(QStringLiteral("count.dormantProjectsHold"), count);
}
QString localOnlyCommits(qint64 count)
{
    return phrase(QStringLiteral("count.localOnlyCommits"), count);
}
QString worktreesDepending(qint64 count)
{
    return phrase(QStringLiteral("count.worktreesDepending"), count);
}
QString smallerItems(qint64 count)
{
    return phrase(QStringLiteral("count.smallerItems"), count);
}
// Like daysAgo and monthsAgo, this passes the count through unchanged, and any rounding of time
// spans is the caller's.
QString minutesAgo(qint64 count)
{
    return phrase(QStringLiteral("count.minutesAgo"), count);
}
QString hoursAgo(qint64 count)
{
    return phrase(QStringLiteral("count.hoursAgo"), count);
}

} // namespace plenwick::Plural
