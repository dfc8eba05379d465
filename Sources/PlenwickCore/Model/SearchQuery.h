#pragma once
// What the user typed into a search field, split into words, and whether a finding or a project
// matches all of them: each word must occur somewhere in the texts the user sees, ignoring case
// and accents, in any order. A plain value, used on any thread (matching reads the current
// interface language through the localised texts).
//
// Filtering a large report letter by letter folds each finding's texts once: `SearchText` holds
// one finding's (or project's) texts folded, `ReportSearchTexts` those of every finding of a
// report, and a query matches them exactly as it matches the texts themselves.

#include <QString>
#include <QStringList>
#include <optional>

#include "Model/CleanupItem.h"
#include "Projects/Project.h"
#include "Support/TextSearch.h"

namespace plenwick {

struct ScanReport;

// Texts joined with spaces and folded once (case and accents), ready to be matched many times.
class SearchText {
public:
    SearchText() = default;
    explicit SearchText(const QStringList& texts);
    // What a finding is found by: title, detail, the module's name, the project path and the
    // paths the removal deletes, as the interface language shows them now.
    static SearchText of(const CleanupItem& item);
    // A project's name and path.
    static SearchText of(const Project& project);

    const FoldedText& folded() const { return m_folded; }

private:
    FoldedText m_folded;
};

struct SearchQuery {
    // The non-empty pieces between whitespace, in typed order, case unchanged.
    QStringList words;

    explicit SearchQuery(const QString& typed = QString());

    // Every word occurs in the texts joined with spaces; an empty query matches everything.
    bool matches(const QStringList& texts) const;
    // Title, detail, the module's name, the project path and the paths the removal deletes.
    bool matches(const CleanupItem& item) const;
    // The project's name and path.
    bool matches(const Project& project) const;
    // The same answer as for the texts `text` was folded from.
    bool matches(const SearchText& text) const;

    bool operator==(const SearchQuery& other) const { return words == other.words; }

private:
    // The words folded once, and the words they were folded from (a caller may change `words`).
    QStringList m_foldedFrom;
    QStringList m_folded;
};

// The search text of every finding of a report, folded once when the report arrives, in the
// interface language current then. Indexed as the report's modules and their findings are.
class ReportSearchTexts {
public:
    ReportSearchTexts() = default;
    explicit ReportSearchTexts(const ScanReport& report);

    // The folded texts of report.modules[module].items[item], or null for a position the report
    // it was built from did not have.
    const SearchText* find(qsizetype module, qsizetype item) const;
    // False once the interface language has changed since it was built: build it again.
    bool isCurrent() const;

private:
    QList<QList<SearchText>> m_texts;
    std::optional<QString> m_language;
};

} // namespace plenwick
