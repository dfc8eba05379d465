/*
 * Splits text into grapheme clusters by walking QTextBoundaryFinder's boundaries and cutting the
 * text between each pair of consecutive ones.
 */
#include "Support/Graphemes.h"

#include <QTextBoundaryFinder>

namespace plenwick::Graphemes {

QStringList split(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        characters.append(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

} // namespace plenwick::Graphemes
