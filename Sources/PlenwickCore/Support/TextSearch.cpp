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
struct Folding {
    QString text;
    std::vector<qsizetype> startAt;
    std::vector<qsizetype> endAt;
};

Folding foldText(const QString& text, SearchOptions options)
{
    Folding folded;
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
    const Folding folded = foldText(text, options);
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

namespace {

// ASCII without a carriage return before a line feed: every unit is a character of its own
// (CR LF is one) that folds to one unit, so folding is a case change and every position a
// boundary. Paths and most titles are such texts.
bool isPlainASCII(const QString& text)
{
    char16_t previous = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u == u'\n' && previous == u'\r'))
            return false;
        previous = u;
    }
    return true;
}

} // namespace

FoldedText::FoldedText(const QString& text, SearchOptions options)
{
    if (isPlainASCII(text)) {
        m_text = options.testFlag(SearchOption::caseInsensitive) ? text.toCaseFolded() : text;
        return;
    }
    Folding folded = foldText(text, options);
    m_text = std::move(folded.text);
    const size_t positions = size_t(m_text.size()) + 1;
    bool everyPosition = true;
    for (size_t i = 0; i < positions && everyPosition; ++i)
        everyPosition = folded.startAt[i] >= 0 || i == positions - 1;
    for (size_t i = 1; i < positions && everyPosition; ++i)
        everyPosition = folded.endAt[i] >= 0;
    if (everyPosition)
        return;
    m_starts.resize(positions);
    m_ends.resize(positions);
    for (size_t i = 0; i < positions; ++i) {
        m_starts[i] = folded.startAt[i] >= 0;
        m_ends[i] = folded.endAt[i] >= 0;
    }
}

QString FoldedText::foldedNeedle(const QString& needle, SearchOptions options)
{
    return foldText(needle, options).text;
}

bool FoldedText::contains(const QString& foldedNeedle) const
{
    if (m_text.isEmpty() || foldedNeedle.isEmpty())
        return false;
    qsizetype from = 0;
    while (from < m_text.size()) {
        const qsizetype found = m_text.indexOf(foldedNeedle, from);
        if (found < 0)
            return false;
        const qsizetype end = found + foldedNeedle.size();
        if (m_starts.empty() || (m_starts[size_t(found)] && m_ends[size_t(end)]))
            return true;
        // The match would split a character: look again one position further on.
        from = found + 1;
    }
    return false;
}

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
