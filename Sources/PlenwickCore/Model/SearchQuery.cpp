#include "Model/SearchQuery.h"

#include "Support/TextSearch.h"

namespace plenwick {

SearchQuery::SearchQuery(const QString& typed)
{
    QString word;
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
}

bool SearchQuery::matches(const QStringList& texts) const
{
    if (words.isEmpty())
        return true;
    const QString joined = texts.join(u' ');
    const SearchOptions options = SearchOption::caseInsensitive | SearchOption::diacriticInsensitive;
    for (const QString& word : words) {
        if (!contains(joined, word, options))
            return false;
    }
    return true;
}

bool SearchQuery::matches(const CleanupItem& item) const
{
    QStringList texts{item.title(), item.detail(), displayName(item.moduleID), item.projectPath.value_or(QString())};
    texts.append(item.removal.affectedPaths());
    return matches(texts);
}

bool SearchQuery::matches(const Project& project) const
{
    return matches(QStringList{project.name, project.path});
}

} // namespace plenwick
