/*
 * Splits typed text into words and tests whether every word occurs in the texts a finding or
 * project is found by, ignoring case and accents. SearchText joins those texts with spaces and
 * folds them once. SearchQuery folds its words when it is built, and folds them again only if
 * `words` was changed afterwards. ReportSearchTexts builds one SearchText per finding, indexed as
 * the report's modules and items are. It also records the override language, so a caller can tell
 * when its localised titles no longer match what the interface shows.
 */
#include "Model/SearchQuery.h"

#include "Model/ScanReport.h"
#include "Support/CoreStrings.h"

namespace plenwick {

namespace {

// The texts and the needles must be folded with the same options, or a word could never be found
// in text folded another way.
constexpr SearchOptions kOptions = SearchOption::caseInsensitive | SearchOption::diacriticInsensitive;

QStringList folded(const QStringList& words)
{
    QStringList result;
    result.reserve(words.size());
    for (const QString& word : words)
        result.append(FoldedText::foldedNeedle(word, kOptions));
    return result;
}

// What a finding is found by; `moduleName` is its module's displayed name.
QStringList textsOf(const CleanupItem& item, const QString& moduleName)
{
    // A finding with no project path adds an empty string here, which only adds an extra space to
    // the joined text.
    QStringList texts{item.title(), item.detail(), moduleName, item.projectPath.value_or(QString())};
    texts.append(item.removal.affectedPaths());
    return texts;
}

} // namespace

// The texts are joined with a space, so a typed word cannot match across the end of one text and
// the start of the next, because a word holds no whitespace.
SearchText::SearchText(const QStringList& texts) : m_folded(texts.join(u' '), kOptions) {}

SearchText SearchText::of(const CleanupItem& item)
{
    return SearchText(textsOf(item, displayName(item.moduleID)));
}

SearchText SearchText::of(const Project& project)
{
    return SearchText(QStringList{project.name, project.path});
}

SearchQuery::SearchQuery(const QString& typed)
{
    QString word;
    // Runs of whitespace yield no empty words: "  foo   bar " gives ["foo", "bar"].
    for (const QChar c : typed) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    // These are the words the needles were folded from, so matches() can tell whether a caller has
    // since replaced `words`.
    m_foldedFrom = words;
    m_folded = folded(words);
}

bool SearchQuery::matches(const SearchText& text) const
{
    // An empty query matches everything, even a text with nothing in it.
    if (words.isEmpty())
        return true;
    // The cached needles are used only while `words` is unchanged; otherwise the current words are
    // folded for this one call.
    const QStringList needles = m_foldedFrom == words ? m_folded : folded(words);
    for (const QString& needle : needles) {
        if (!text.folded().contains(needle))
            return false;
    }
    return true;
}

bool SearchQuery::matches(const QStringList& texts) const
{
    return words.isEmpty() || matches(SearchText(texts));
}

bool SearchQuery::matches(const CleanupItem& item) const
{
    return words.isEmpty() || matches(SearchText::of(item));
}

bool SearchQuery::matches(const Project& project) const
{
    return words.isEmpty() || matches(SearchText::of(project));
}

// The language is captured now, so isCurrent() can report when the interface language has changed
// and the localised titles are stale.
ReportSearchTexts::ReportSearchTexts(const ScanReport& report) : m_language(CoreStrings::overrideLanguage())
{
    m_texts.reserve(report.modules.size());
    for (const ModuleResult& module : report.modules) {
        // The module's display name is looked up once and shared by all of that module's findings.
        const QString moduleName = displayName(module.moduleID);
        QList<SearchText> texts;
        texts.reserve(module.items.size());
        for (const CleanupItem& item : module.items)
            texts.append(SearchText(textsOf(item, moduleName)));
        m_texts.append(std::move(texts));
    }
}

const SearchText* ReportSearchTexts::find(qsizetype module, qsizetype item) const
{
    // Any position outside the report the texts were built from gives null, for instance an item
    // index from a newer report with more findings.
    if (module < 0 || module >= m_texts.size() || item < 0 || item >= m_texts[module].size())
        return nullptr;
    return &m_texts[module][item];
}

bool ReportSearchTexts::isCurrent() const
{
    // Both sides are optionals, so "no override then" and "no override now" count as equal.
    return m_language == CoreStrings::overrideLanguage();
}

} // namespace plenwick
