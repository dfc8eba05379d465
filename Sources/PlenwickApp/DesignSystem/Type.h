#pragma once
// The type scale: thirteen fixed text styles and the eyebrow, plus the few text operations
// every painted view needs (measure, draw, elide, wrap). Inter stands for the system font and
// JetBrains Mono for the monospaced `path` style; both are loaded once from their installed
// files so that every machine draws alike. Sizes are pixels (1 point = 1 logical pixel): fonts
// are made with setPixelSize, never setPointSize. Qt 6.4 cannot switch on tabular figures, so the
// number styles draw and measure every digit in a cell as wide as the widest digit; changing
// figures then never jitter. GUI thread (fonts need the application object).

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextLayout>

class QPainter;

namespace plenwick {

struct TextStyle {
    enum class Design { standard, monospaced };

    int pixelSize = 13;
    int weight = QFont::Normal; // a QFont::Weight value
    Design design = Design::standard;
    // Every digit advances by the widest digit's width.
    bool tabularDigits = false;
    // Extra space after every character, in pixels.
    qreal tracking = 0;
    // Shown in capitals, whatever the text's own case.
    bool uppercase = false;

    // The font of this style (Inter or JetBrains Mono, or their fallbacks).
    QFont font() const;

    constexpr TextStyle withTracking(qreal points) const
    {
        TextStyle s = *this;
        s.tracking = points;
        return s;
    }
    constexpr TextStyle uppercased() const
    {
        TextStyle s = *this;
        s.uppercase = true;
        return s;
    }
    constexpr bool operator==(const TextStyle&) const = default;
};

namespace Type {

inline constexpr TextStyle displayL{34, QFont::Bold};
inline constexpr TextStyle title1{25, QFont::DemiBold};
inline constexpr TextStyle title2{19, QFont::DemiBold};
inline constexpr TextStyle title3{15, QFont::Medium};
inline constexpr TextStyle body{13, QFont::Normal};
inline constexpr TextStyle bodySmall{12, QFont::Normal};
inline constexpr TextStyle label{12, QFont::Medium};
inline constexpr TextStyle caps{10, QFont::Medium};
inline constexpr TextStyle numberXL{52, QFont::DemiBold, TextStyle::Design::standard, true};
inline constexpr TextStyle numberL{20, QFont::Medium, TextStyle::Design::standard, true};
inline constexpr TextStyle numberM{14, QFont::Medium, TextStyle::Design::standard, true};
inline constexpr TextStyle numberS{11, QFont::Medium, TextStyle::Design::standard, true};
inline constexpr TextStyle path{11, QFont::Normal, TextStyle::Design::monospaced};
// Small overlines: `caps`, in capitals, 0.6 tracking; the caller picks the colour.
inline constexpr TextStyle eyebrow = caps.uppercased().withTracking(0.6);

// The families the styles use, loaded on first use.
QString sansFamily();
QString monoFamily();

// Registers `files` (one family in several weights) and returns the family they define. Each
// file that is missing or unreadable is reported on standard error; when none loads the
// result is the default family of `fallback` (the system's sans or monospace).
QString loadFontFamily(const QStringList& files, QFont::StyleHint fallback);
// Every font file loadFontFamily() could not load so far, in the order it tried them: pictures
// drawn with a fallback font are not the pictures wanted.
QStringList unloadedFontFiles();

// `text` as `style` shows it (capitals for an upper-case style).
QString displayed(const TextStyle& style, const QString& text);
QFontMetricsF metrics(const TextStyle& style);
// Ascent plus descent: the height of one line.
qreal lineHeight(const TextStyle& style);
// The baseline that centres one line of `style`, taken as lineHeight() high, in the box `height`
// high whose top is at `top`.
qreal centredBaseline(const TextStyle& style, qreal top, qreal height);
// The same for a line exactly as high as its font says (ascent plus descent, not rounded up):
// the centring of the views that place text by their font's own height.
qreal centredBaselineUnrounded(const TextStyle& style, qreal top, qreal height);
qreal centredBaselineUnrounded(const QFontMetricsF& metrics, qreal top, qreal height);
// The width of the widest digit: the cell of one digit in a tabular style.
qreal digitCell(const TextStyle& style);
// The advance of `text` on one line, digits in cells for a tabular style. Remembered per style
// and text (as the wrapped measures below are per width too).
qreal width(const TextStyle& style, const QString& text);
// The same, measured afresh.
qreal measureWidth(const TextStyle& style, const QString& text);
// Draws `text` on one line with its baseline starting at `baselineOrigin`, in the painter's pen.
void draw(QPainter& painter, const TextStyle& style, const QPointF& baselineOrigin, const QString& text);
// `text` cut at its end with "…" so that it is at most `maxWidth` wide ("" when not even "…"
// fits); unchanged when it fits.
QString elided(const TextStyle& style, const QString& text, qreal maxWidth);
// `text` with its middle replaced by "…" so that it is at most `maxWidth` wide, keeping as much
// of its beginning and its end as fit (the end gets the extra character of an odd count); ""
// when not even "…" fits; unchanged when it fits. For paths, whose both ends say the most.
QString elidedMiddle(const TextStyle& style, const QString& text, qreal maxWidth);

// How wrapping text breaks its lines.
enum class Wrap {
    // Between words only; a word wider than a whole line stands alone on its line, cut at its
    // end with "…". For names, titles and sentences: a word split in two reads as two wrong words.
    words,
    // Between words where it can, else inside a word. For paths, command lines and the sentences
    // that carry them, where every character counts and one token may be longer than a line.
    anywhere,
};

// Wrapping text: lines broken as `Wrap` says.
struct WrappedText {
    qreal height = 0;
    qreal width = 0; // the widest line, as drawn
    int lineCount = 0;
    bool cut = false; // a word too wide for a line was cut (Wrap::words)
};
WrappedText measureWrapped(const TextStyle& style, const QString& text, qreal maxWidth, Wrap wrap = Wrap::words);
// Draws `text` wrapped into `rect`'s width, from its top-left corner.
void drawWrapped(QPainter& painter, const TextStyle& style, const QRectF& rect, const QString& text,
                 Qt::Alignment alignment = Qt::AlignLeft, Wrap wrap = Wrap::words);

// Every text elided() and elidedMiddle() cut on this thread while a record is open: how a check
// finds out that a view cut a figure or a name it must show whole. Records nest; each sees the
// cuts made while it is the innermost.
class CutRecord {
public:
    struct Cut {
        TextStyle style;
        QString text;  // what the view asked to show
        QString shown; // what it showed
    };

    CutRecord();
    ~CutRecord();
    CutRecord(const CutRecord&) = delete;
    CutRecord& operator=(const CutRecord&) = delete;

    const QList<Cut>& cuts() const { return m_cuts; }
    // Called by the elisions: keeps the cut in the innermost open record, if any.
    static void note(const TextStyle& style, const QString& text, const QString& shown);

private:
    QList<Cut> m_cuts;
    CutRecord* m_outer;
};

} // namespace Type
} // namespace plenwick
