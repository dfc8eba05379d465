#include "DesignSystem/PathLines.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <vector>

namespace plenwick {

CharacterAdvances::CharacterAdvances(const QFont& font) : m_metrics(QFontMetricsF(font))
{
    for (char16_t c = 0; c < 128; ++c)
        m_ascii[c] = m_metrics->horizontalAdvance(QChar(c));
    m_cell = m_ascii[u'a'];
}

CharacterAdvances::CharacterAdvances(qreal each) : m_cell(each)
{
    m_ascii.fill(each);
}

qreal CharacterAdvances::of(QStringView grapheme) const
{
    if (grapheme.size() == 1 && grapheme.front().unicode() < 128)
        return m_ascii[grapheme.front().unicode()];
    if (!m_metrics)
        return m_cell;
    const QString key = grapheme.toString();
    if (const auto found = m_other.constFind(key); found != m_other.constEnd())
        return *found;
    const qreal advance = m_metrics->horizontalAdvance(key);
    m_other.insert(key, advance);
    return advance;
}

namespace PathLines {

namespace {

// Sums of advances are compared with the width with this much slack for their rounding.
constexpr qreal kSlack = 0.01;

// Where each grapheme of `text` starts, and its end last: only for a text beyond plain ASCII,
// whose characters may take more than one code unit or carry marks.
std::vector<qsizetype> graphemeStarts(QStringView text)
{
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts.push_back(at);
    starts.push_back(text.size());
    return starts;
}

// Calls `emit` with each line of `text` in `maxWidth`.
template <typename Emit>
void breakLines(QStringView text, qreal maxWidth, const CharacterAdvances& advances, Emit emit)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    std::vector<qsizetype> starts;
    if (!plain)
        starts = graphemeStarts(text);
    // The end of the grapheme that starts at `at`.
    const auto next = [&](qsizetype at) {
        if (plain)
            return at + 1;
        const auto after = std::upper_bound(starts.cbegin(), starts.cend(), at);
        return after != starts.cend() ? *after : text.size();
    };
    const auto widthOf = [&](qsizetype from, qsizetype to) {
        qreal width = 0;
        for (qsizetype at = from; at < to;) {
            const qsizetype end = next(at);
            width += advances.of(text.mid(at, end - at));
            at = end;
        }
        return width;
    };
    qsizetype paragraph = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\n', paragraph);
        const bool last = end < 0;
        if (last)
            end = text.size();
        qsizetype lineStart = paragraph;
        qreal lineWidth = 0;
        qsizetype at = paragraph;
        while (at < end) {
            // A folder with its "/", or the name that ends the path.
            const qsizetype slash = text.indexOf(u'/', at);
            const qsizetype segmentEnd = slash >= 0 && slash < end ? slash + 1 : end;
            const qreal segment = widthOf(at, segmentEnd);
            if (lineWidth + segment <= maxWidth + kSlack) {
                lineWidth += segment;
                at = segmentEnd;
                continue;
            }
            if (at > lineStart) {
                emit(Line{lineStart, at - lineStart, lineWidth});
                lineStart = at;
                lineWidth = 0;
                if (segment <= maxWidth + kSlack) {
                    lineWidth = segment;
                    at = segmentEnd;
                    continue;
                }
            }
            // A name longer than a whole line: broken where the line is full.
            while (at < segmentEnd) {
                const qsizetype graphemeEnd = next(at);
                const qreal advance = advances.of(text.mid(at, graphemeEnd - at));
                if (lineWidth + advance > maxWidth + kSlack && at > lineStart) {
                    emit(Line{lineStart, at - lineStart, lineWidth});
                    lineStart = at;
                    lineWidth = 0;
                }
                lineWidth += advance;
                at = graphemeEnd;
            }
        }
        emit(Line{lineStart, end - lineStart, lineWidth});
        if (last)
            return;
        paragraph = end + 1;
    }
}

} // namespace

QList<Line> lines(QStringView text, qreal maxWidth, const CharacterAdvances& advances)
{
    QList<Line> made;
    breakLines(text, maxWidth, advances, [&](const Line& line) { made.append(line); });
    return made;
}

int count(QStringView text, qreal maxWidth, const CharacterAdvances& advances)
{
    int made = 0;
    breakLines(text, maxWidth, advances, [&](const Line&) { ++made; });
    return made;
}

int estimate(qsizetype length, qreal cell, qreal maxWidth)
{
    if (cell <= 0 || length <= 0)
        return 1;
    const qsizetype perLine = std::max<qsizetype>(1, qsizetype(std::floor((maxWidth + kSlack) / cell)));
    return int(std::max<qsizetype>(1, (length + perLine - 1) / perLine));
}

} // namespace PathLines
} // namespace plenwick
