#pragma once
// Trimming of the two blank characters tool output and manifests use inside a line (space and
// tab), leaving line ends and other white space alone, or of any characters a caller names.
// Pure functions, safe from any thread.

#include <QString>

namespace plenwick {

// `text` without the characters `strip` accepts at either end.
template <class Strip>
QString trimmedWhere(const QString& text, Strip strip)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin)))
        ++begin;
    while (end > begin && strip(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// `text` without spaces and tabs at either end.
inline QString trimmedSpacesAndTabs(const QString& text)
{
    return trimmedWhere(text, [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace plenwick
