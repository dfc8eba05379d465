#pragma once
// Trimming of the two blank characters tool output and manifests use inside a line (space and
// tab), leaving line ends and other white space alone. Pure functions, safe from any thread.

#include <QString>

namespace plenwick {

// `text` without spaces and tabs at either end.
inline QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace plenwick
