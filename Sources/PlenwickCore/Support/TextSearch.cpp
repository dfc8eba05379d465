#include "Support/TextSearch.h"

#include <QTextBoundaryFinder>
#include <limits>
#include <vector>

namespace plenwick {

namespace {

// The comparable form of a piece of text: decomposed, so that canonically equivalent spellings
// compare equal, then stripped of combining accents and case-folded as the options say.
QString foldPiece(QStringView piece, SearchOptions options)
{
    if (piece.size() == 1 && piece.at(0).unicode() < 0x80) {
        const QChar c = piece.at(0);
        return QString(options.testFlag(SearchOption::caseInsensitive) ? c.toCaseFolded() : c);
    }
    QString folded = piece.toString().normalized(QString::NormalizationForm_D);
    if (options.testFlag(SearchOption::diacriticInsensitive)) {
        folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    }
    if (options.testFlag(SearchOption::caseInsensitive))
        folded = folded.toCaseFolded();
    return folded;
}

// A text folded character by character, with the way back: for each position of the folded
// text where a character's folding starts (or ends), the index in the original text where that
// character starts (or ends); -1 inside a character's folding.
struct FoldedText {
    QString text;
    std::vector<qsizetype> startAt;
    std::vector<qsizetype> endAt;
};

FoldedText foldText(const QString& text, SearchOptions options)
{
    FoldedText folded;
    folded.text.reserve(text.size());
    folded.startAt.assign(size_t(text.size()) + 1, -1);
    folded.endAt.assign(size_t(text.size()) + 1, -1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QString piece = foldPiece(QStringView(text).mid(start, end - start), options);
        // A character that folds to nothing (a lone accent, accents ignored) cannot start or
        // end a match of its own.
        if (!piece.isEmpty()) {
            const size_t from = size_t(folded.text.size());
            const size_t to = from + size_t(piece.size());
            if (to >= folded.startAt.size()) {
                folded.startAt.resize(to + 1, -1);
                folded.endAt.resize(to + 1, -1);
            }
            folded.startAt[from] = start;
            folded.text += piece;
            folded.endAt[to] = end;
        }
        start = end;
    }
    return folded;
}

QList<TextRange> search(const QString& text, const QString& needle, SearchOptions options, qsizetype limit)
{
    QList<TextRange> ranges;
    if (text.isEmpty() || needle.isEmpty())
        return ranges;
    const QString foldedNeedle = foldText(needle, options).text;
    if (foldedNeedle.isEmpty())
        return ranges;
    const FoldedText folded = foldText(text, options);
    qsizetype from = 0;
    while (from < folded.text.size() && ranges.size() < limit) {
        const qsizetype found = folded.text.indexOf(foldedNeedle, from);
        if (found < 0)
            break;
        const qsizetype end = found + foldedNeedle.size();
        const qsizetype start = folded.startAt[size_t(found)];
        const qsizetype stop = folded.endAt[size_t(end)];
        if (start >= 0 && stop >= 0) {
            ranges.append(TextRange{start, stop - start});
            from = end;
        } else {
            // The match would split a character: look again one position further on.
            from = found + 1;
        }
    }
    return ranges;
}

} // namespace

QList<TextRange> allRanges(const QString& text, const QString& needle, SearchOptions options)
{
    return search(text, needle, options, std::numeric_limits<qsizetype>::max());
}

std::optional<TextRange> firstRange(const QString& text, const QString& needle, SearchOptions options)
{
    const QList<TextRange> ranges = search(text, needle, options, 1);
    if (ranges.isEmpty())
        return std::nullopt;
    return ranges.first();
}

} // namespace plenwick
