#pragma once
// Finding a needle in a text the way a reader sees it: by whole characters (a match never
// splits a letter from its accent), with canonically equivalent spellings equal ("é" typed
// precomposed or as "e" plus a combining accent), optionally ignoring case and accents. No
// locale is involved. Used to highlight and to filter by what the user typed. Pure functions,
// safe from any thread.

#include <QFlags>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace plenwick {

// A range of a text in UTF-16 code units, as QString indexes it.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

enum class SearchOption {
    caseInsensitive = 0x1,
    diacriticInsensitive = 0x2,
};
Q_DECLARE_FLAGS(SearchOptions, SearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(SearchOptions)

// Every range of `text` where `needle` occurs, in order and without overlap: each search goes
// on where the previous match ended ("aa" in "aaaa" is found twice). An empty needle, or one
// that is nothing but accents when accents are ignored, is found nowhere.
QList<TextRange> allRanges(const QString& text, const QString& needle, SearchOptions options = {});

// The first such range, if any.
std::optional<TextRange> firstRange(const QString& text, const QString& needle, SearchOptions options = {});

inline bool contains(const QString& text, const QString& needle, SearchOptions options = {})
{
    return firstRange(text, needle, options).has_value();
}

// A text folded once, to be searched for many needles folded alike: contains() answers as the
// free function above does on the original text with the same options, without folding the
// text again for every needle (a search field filtering thousands of texts per keystroke).
class FoldedText {
public:
    FoldedText() = default;
    FoldedText(const QString& text, SearchOptions options);

    // The needle as contains() expects it: folded with the options the texts were folded with.
    static QString foldedNeedle(const QString& needle, SearchOptions options);
    // Whether `foldedNeedle` occurs as whole characters; an empty needle is found nowhere.
    bool contains(const QString& foldedNeedle) const;

private:
    QString m_text;
    // Positions of m_text where a character's folding starts, and where one ends; both empty
    // when every position is a boundary (every character folds to one unit, as ASCII does).
    std::vector<bool> m_starts;
    std::vector<bool> m_ends;
};

} // namespace plenwick
