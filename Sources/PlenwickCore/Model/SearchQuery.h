#pragma once
// What the user typed into a search field, split into words, and whether a finding or a project
// matches all of them: each word must occur somewhere in the texts the user sees, ignoring case
// and accents, in any order. A plain value, used on any thread (matching reads the current
// interface language through the localised texts).

#include <QString>
#include <QStringList>

#include "Model/CleanupItem.h"
#include "Projects/Project.h"

namespace plenwick {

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

    bool operator==(const SearchQuery&) const = default;
};

} // namespace plenwick
