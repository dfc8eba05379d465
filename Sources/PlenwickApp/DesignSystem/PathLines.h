#pragma once
// How a path the user must read whole is broken into lines of a width: after a "/", where the
// next folder or name no longer fits on the line, and inside a name only where that name alone is
// longer than a line. Never at a hyphen, a dot or a space, where a name would read as two names
// ("app-" / "release.apk"). A line break in the text ends its line and is shown on none.
//
// The widths are the characters' advances (CharacterAdvances): every ordinary character of the
// monospaced path style is one cell wide, so breaking a path is arithmetic over its characters,
// not text shaping, and what is drawn line by line is exactly what was measured. Breaking is pure;
// advances read from a font need the application object (GUI thread).

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace plenwick {

// How wide each character of a text is in one font, remembered per character.
class CharacterAdvances {
public:
    // Read from `font`.
    explicit CharacterAdvances(const QFont& font);
    // Every character `each` wide (for tests and estimates).
    explicit CharacterAdvances(qreal each);

    // The advance of one grapheme (a character with its combining marks, or a surrogate pair).
    qreal of(QStringView grapheme) const;
    // The advance of an ordinary character: the cell of a monospaced font.
    qreal cell() const { return m_cell; }

private:
    std::optional<QFontMetricsF> m_metrics;
    std::array<qreal, 128> m_ascii{};
    qreal m_cell = 0;
    mutable QHash<QString, qreal> m_other;
};

namespace PathLines {

struct Line {
    qsizetype start = 0;  // in the text
    qsizetype length = 0; // characters of the text on this line, without a line break ending it
    qreal width = 0;
    bool operator==(const Line&) const = default;
};

// The lines `text` takes in `maxWidth`, top to bottom; one empty line for an empty text. A line
// holds at least one grapheme, however narrow the width.
QList<Line> lines(QStringView text, qreal maxWidth, const CharacterAdvances& advances);
// How many lines that is.
int count(QStringView text, qreal maxWidth, const CharacterAdvances& advances);
// The lines a text of `length` ordinary characters takes in `maxWidth` before its breaks are
// known: as many as its characters fill, at least one. A path breaks at folders, so it may take
// more; the estimate stands for the many paths a long list holds out of view.
int estimate(qsizetype length, qreal cell, qreal maxWidth);

} // namespace PathLines
} // namespace plenwick
