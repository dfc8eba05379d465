#pragma once
// Counted phrases ("3 items", "1 day ago"): each phrase has a "count." key whose plural forms
// live in the engine's string catalogues; the catalogue's language decides which form a count
// takes. A key no catalogue has falls back to a built-in English format (which has no singular:
// "1 archive folders"). Safe from any thread; the fallback table and the key list are built
// once, on first use.
//
// The override of counted phrases is separate from CoreStrings's and none unless someone sets
// it: without it, counted phrases follow CoreStrings::preferredLanguages() (the languages the
// program set at start, else the system's). To make them follow a change of the
// interface-language setting before a restart, set both overrides.

#include "Support/StringBundle.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace plenwick::Plural {

// The plural categories a catalogue's forms are named by.
enum class Category { zero, one, two, few, many, other };
QString categoryName(Category category);

// The category that `count` takes in `language` ("fr", "pt-PT"): English, German, Spanish and
// European Portuguese say "one" for 1 only, French and Brazilian Portuguese for 0 and 1;
// French, Spanish and Portuguese say "many" for whole millions (a catalogue without that form
// falls back to "other"). Any other language is treated as English. Negative counts take the
// category of their magnitude.
Category category(const QString& language, qint64 count);
// Every category some count takes in `language`, in the enumeration's order: the forms a
// catalogue in that language holds ("one", "many", "other" for French; "one", "other" for English).
QList<Category> categories(const QString& language);

// The built-in English formats, key → format, in the table's order.
const QList<std::pair<QString, QString>>& fallbackTable();
// The keys of the fallback table, sorted ascending.
const QStringList& keys();

// The format of the counted phrase `key`: its "other" form from the engine's catalogues
// (narrowed to `language` when given), else the fallback table's entry, else "%d".
QString format(const QString& key, const std::optional<QString>& language = std::nullopt);

// The form of `key` that `count` takes, looked up as `format` does; the plural rule is that of
// the catalogue which answered.
QString form(const QString& key, qint64 count, const std::optional<QString>& language = std::nullopt);
// The same against an explicit bundle and list of the user's languages.
QString form(const QString& key, qint64 count, const std::optional<QString>& language, const StringBundle& bundle,
             const QStringList& preferred);

// The finished phrase: the form for `count` under the override, filled with the count.
QString phrase(const QString& key, qint64 count);

std::optional<QString> overrideLanguage();
void setOverrideLanguage(const std::optional<QString>& language);

QString items(qint64 count);
QString projects(qint64 count);
QString macs(qint64 count);
QString toolchains(qint64 count);
QString cleans(qint64 count);
QString files(qint64 count);
QString commits(qint64 count);
QString changes(qint64 count);
QString untracked(qint64 count);
QString daysAgo(qint64 count);
QString itemsNeedingAttention(qint64 count);
QString itemsShown(qint64 count);
QString archiveFolders(qint64 count);
QString pathsFailed(qint64 count);
QString locationsSkipped(qint64 count);
QString identicalFiles(qint64 count);
QString days(qint64 count);
QString worktrees(qint64 count);
QString monthsAgo(qint64 count);
QString dormantProjectsHold(qint64 count);
QString localOnlyCommits(qint64 count);
QString worktreesDepending(qint64 count);
QString smallerItems(qint64 count);
QString minutesAgo(qint64 count);
QString hoursAgo(qint64 count);

} // namespace plenwick::Plural
