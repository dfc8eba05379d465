/*
 * Makes each style's font, loads the font families, and measures, draws, elides and wraps text.
 * Measures go through a per-thread cache keyed by style, text, wrap width and wrap mode. The cache
 * is emptied when the application object changes or when it reaches 20,000 entries. Tabular styles
 * are handled run by run: each digit sits centred in a cell as wide as the widest digit, and
 * measureWidth() and draw() split the text the same way so that they agree. The elisions
 * binary-search for the longest text that fits, and each cut is reported to the innermost
 * CutRecord open on the thread.
 */
#include "DesignSystem/Type.h"

#include "Support/HomePath.h"

#include <QFile>
#include <QFontDatabase>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextOption>
#include <cmath>
#include <cstdio>

namespace plenwick {

namespace {

// For each name, takes the first folder in the given order that holds the file; the names keep
// their own order in the result.
QStringList installedFiles(const QStringList& folders, const QStringList& names)
{
    QStringList files;
    for (const QString& name : names) {
        QString found;
        for (const QString& folder : folders) {
            const QString candidate = folder + u'/' + name;
            if (QFile::exists(candidate)) {
                found = candidate;
                break;
            }
        }
        // A file found nowhere is still listed, so loading names it as missing.
        files.append(found.isEmpty() ? folders.constFirst() + u'/' + name : found);
    }
    return files;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The text split into runs of ASCII digits and runs of everything else.
template <typename Visit>
void forEachRun(const QString& text, Visit visit)
{
    qsizetype start = 0;
    while (start < text.size()) {
        // The first character sets the kind of its run; for example, "v12.3" gives "v", "12", ".",
        // "3".
        const bool digits = isDigit(text.at(start));
        qsizetype end = start + 1;
        while (end < text.size() && isDigit(text.at(end)) == digits)
            ++end;
        visit(QStringView(text).mid(start, end - start), digits);
        start = end;
    }
}

// Failed font files, appended in the order they were tried and never cleared.
QStringList& unloaded()
{
    static QStringList files;
    return files;
}

// Measures of a style's own, kept beside its texts' widths under these widths.
constexpr qreal kOneLine = -1;
// Distinct negative widths, each with an empty text, keep the style-only measures apart from one
// another and from width() of an empty text, which is keyed at kOneLine.
constexpr qreal kLineHeight = -2;
constexpr qreal kDigitCell = -3;

// What a text measures in a style, and with a width to wrap it in. The same few hundred texts
// are measured over and over (a screen built again, each trial of a size map's layout, every
// layout pass asking a height for a width), and shaping them each time cost the GUI thread
// more than anything else it did while a scan ran or a report arrived. Kept per thread, for
// the life of one application object (its fonts), and emptied when it grows large.
struct Measured {
    TextStyle style;
    QString text;
    qreal wrapWidth = kOneLine;
    Type::Wrap wrap = Type::Wrap::words;
    bool operator==(const Measured& other) const
    {
        return style == other.style && wrapWidth == other.wrapWidth && wrap == other.wrap && text == other.text;
    }
};

size_t qHash(const Measured& key, size_t seed = 0)
{
    // Hashes every field that operator== compares, so equal keys always hash alike.
    return qHashMulti(seed, key.style.pixelSize, key.style.weight, int(key.style.design), key.style.tabularDigits,
                      key.style.tracking, key.style.uppercase, key.wrapWidth, int(key.wrap), key.text);
}

class Measurements {
public:
    static Measurements& here()
    {
        thread_local Measurements measurements;
        const QCoreApplication* app = QCoreApplication::instance();
        // A different application object may hold different fonts, so every entry kept for the
        // previous one is dropped.
        if (app != measurements.m_app) {
            measurements.m_app = app;
            measurements.m_widths.clear();
            measurements.m_wrapped.clear();
        }
        return measurements;
    }

    template <typename Measure>
    qreal width(const TextStyle& style, const QString& text, Measure measure)
    {
        return find(m_widths, Measured{style, text, kOneLine}, measure);
    }
    // A measure of the style alone (kLineHeight, kDigitCell).
    template <typename Measure>
    qreal ofStyle(const TextStyle& style, qreal which, Measure measure)
    {
        return find(m_widths, Measured{style, QString(), which}, measure);
    }

    template <typename Measure>
    Type::WrappedText wrapped(const TextStyle& style, const QString& text, qreal maxWidth, Type::Wrap wrap,
                              Measure measure)
    {
        return find(m_wrapped, Measured{style, text, maxWidth, wrap}, measure);
    }

private:
    static constexpr qsizetype kMostKept = 20'000;

    template <typename Value, typename Measure>
    static Value find(QHash<Measured, Value>& kept, const Measured& key, Measure measure)
    {
        if (const auto found = kept.constFind(key); found != kept.constEnd())
            return *found;
        const Value value = measure();
        // A full table is emptied at once rather than trimmed, so it never holds more than
        // kMostKept entries; later measures fill it again.
        if (kept.size() >= kMostKept)
            kept.clear();
        kept.insert(key, value);
        return value;
    }

    const QCoreApplication* m_app = nullptr;
    QHash<Measured, qreal> m_widths;
    QHash<Measured, Type::WrappedText> m_wrapped;
};

} // namespace

QFont TextStyle::font() const
{
    // Both families load once, on their first call, which needs the application object.
    QFont f(design == Design::monospaced ? Type::monoFamily() : Type::sansFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    f.setStyleHint(design == Design::monospaced ? QFont::Monospace : QFont::SansSerif);
    // Unhinted outlines measure the same at every device pixel ratio, so a layout computed for
    // the screen holds in a picture drawn at twice the density.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    // Zero tracking leaves the font's own letter spacing untouched.
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

namespace Type {

QString loadFontFamily(const QStringList& files, QFont::StyleHint fallback)
{
    QString family;
    for (const QString& file : files) {
        // Missing files are never handed to the font database; they and the files it rejects get
        // the same report.
        const int id = QFile::exists(file) ? QFontDatabase::addApplicationFont(file) : -1;
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            std::fprintf(stderr, "plenwick: font file %s could not be loaded; using a fallback font\n",
                         qPrintable(file));
            unloaded().append(file);
            continue;
        }
        // The first file that loads names the family; later files only add their weights to the
        // database.
        if (family.isEmpty())
            family = families.constFirst();
    }
    if (!family.isEmpty())
        return family;
    // Reached only when no file loaded: the system's fixed font for a monospace fallback, its
    // general font otherwise.
    const QFont standard =
        QFontDatabase::systemFont(fallback == QFont::Monospace ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    return standard.family();
}

QStringList unloadedFontFiles()
{
    return unloaded();
}

QString sansFamily()
{
    // A function-local static, initialised once even with concurrent first calls; the files are
    // registered at that moment.
    static const QString family =
        loadFontFamily(installedFiles({QStringLiteral("/usr/share/fonts/opentype/inter"),
                                       QStringLiteral("/usr/share/fonts/truetype/inter"),
                                       QStringLiteral("/usr/local/share/fonts/inter")},
                                      {QStringLiteral("Inter-Regular.otf"), QStringLiteral("Inter-Medium.otf"),
                                       QStringLiteral("Inter-SemiBold.otf"), QStringLiteral("Inter-Bold.otf")}),
                       QFont::SansSerif);
    return family;
}

QString monoFamily()
{
    static const QString family =
        loadFontFamily(installedFiles({QStringLiteral("/usr/share/fonts/truetype/jetbrains-mono"),
                                       QStringLiteral("/usr/share/fonts/opentype/jetbrains-mono"),
                                       QStringLiteral("/usr/local/share/fonts/jetbrains-mono")},
                                      {QStringLiteral("JetBrainsMono-Regular.ttf")}),
                       QFont::Monospace);
    return family;
}

QString displayed(const TextStyle& style, const QString& text)
{
    return style.uppercase ? text.toUpper() : text;
}

QFontMetricsF metrics(const TextStyle& style)
{
    return QFontMetricsF(style.font());
}

qreal lineHeight(const TextStyle& style)
{
    return Measurements::here().ofStyle(style, kLineHeight, [&] {
        const QFontMetricsF m = metrics(style);
        // Rounded up to whole pixels; for example, ascent 12.1 and descent 3.2 give 16.
        return std::ceil(m.ascent() + m.descent());
    });
}

qreal centredBaseline(const TextStyle& style, qreal top, qreal height)
{
    // For example, top 0, height 24, a line height of 16 and an ascent of 12.1 give a baseline at
    // 0 + 4 + 12.1 = 16.1.
    return top + (height - lineHeight(style)) / 2 + metrics(style).ascent();
}

qreal centredBaselineUnrounded(const TextStyle& style, qreal top, qreal height)
{
    return centredBaselineUnrounded(metrics(style), top, height);
}

qreal centredBaselineUnrounded(const QFontMetricsF& metrics, qreal top, qreal height)
{
    // Unlike centredBaseline, it uses the font's unrounded height, so the result can differ by a
    // fraction of a pixel.
    return top + (height - metrics.height()) / 2 + metrics.ascent();
}

qreal digitCell(const TextStyle& style)
{
    return Measurements::here().ofStyle(style, kDigitCell, [&] {
        const QFontMetricsF m = metrics(style);
        qreal cell = 0;
        // The widest advance among the ten ASCII digits.
        for (char16_t d = u'0'; d <= u'9'; ++d)
            cell = std::max(cell, m.horizontalAdvance(QChar(d)));
        return cell;
    });
}

qreal width(const TextStyle& style, const QString& text)
{
    return Measurements::here().width(style, text, [&] { return measureWidth(style, text); });
}

qreal measureWidth(const TextStyle& style, const QString& text)
{
    const QString shown = displayed(style, text);
    const QFontMetricsF m = metrics(style);
    if (!style.tabularDigits)
        return m.horizontalAdvance(shown);
    const qreal cell = digitCell(style);
    qreal total = 0;
    forEachRun(shown, [&](QStringView run, bool digits) {
        // For example, with a cell of 8, "12 kB" measures 16 for "12" plus the font's advance for
        // " kB".
        total += digits ? cell * qreal(run.size()) : m.horizontalAdvance(run.toString());
    });
    return total;
}

void draw(QPainter& painter, const TextStyle& style, const QPointF& baselineOrigin, const QString& text)
{
    const QString shown = displayed(style, text);
    const QFont font = style.font();
    painter.setFont(font);
    if (!style.tabularDigits) {
        painter.drawText(baselineOrigin, shown);
        return;
    }
    const QFontMetricsF m(font);
    const qreal cell = digitCell(style);
    qreal x = baselineOrigin.x();
    forEachRun(shown, [&](QStringView run, bool digits) {
        if (!digits) {
            const QString part = run.toString();
            painter.drawText(QPointF(x, baselineOrigin.y()), part);
            // Other runs advance by their own width, just as measureWidth() counts them.
            x += m.horizontalAdvance(part);
            return;
        }
        for (QChar digit : run) {
            const qreal advance = m.horizontalAdvance(digit);
            // Centres each digit in its cell; a digit 6 wide in a cell of 8 is drawn 1 pixel in.
            painter.drawText(QPointF(x + (cell - advance) / 2, baselineOrigin.y()), QString(digit));
            x += cell;
        }
    });
}

QString elided(const TextStyle& style, const QString& text, qreal maxWidth)
{
    // The whole-text check goes through the cache; only the trial prefixes below are measured
    // afresh.
    if (width(style, text) <= maxWidth)
        return text;
    const QString ellipsis = QStringLiteral("…");
    // When even the ellipsis alone is too wide, the empty result still counts as a cut.
    if (width(style, ellipsis) > maxWidth) {
        CutRecord::note(style, text, QString());
        return QString();
    }
    // The longest prefix that fits with the ellipsis, found by halving; a prefix never ends
    // inside a surrogate pair.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        // Uses the upper midpoint so that low = mid always moves; with low 3 and high 4 it tries
        // 4. The prefix of low characters plus the ellipsis fits throughout, and low 0 is the
        // ellipsis alone, which was checked above.
        const qsizetype mid = (low + high + 1) / 2;
        if (measureWidth(style, text.left(mid) + ellipsis) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    // Drops a high surrogate left as the last character, which also keeps the result within
    // maxWidth.
    if (low > 0 && text.at(low - 1).isHighSurrogate())
        --low;
    // Trimming removes spaces the cut leaves before the ellipsis, so the result can only get
    // narrower.
    const QString shown = text.left(low).trimmed() + ellipsis;
    CutRecord::note(style, text, shown);
    return shown;
}

QString elidedMiddle(const TextStyle& style, const QString& text, qreal maxWidth)
{
    if (width(style, text) <= maxWidth)
        return text;
    const QString ellipsis = QStringLiteral("…");
    if (width(style, ellipsis) > maxWidth) {
        CutRecord::note(style, text, QString());
        return QString();
    }
    // Keeps `kept` characters, the larger half at the end; neither half splits a surrogate pair.
    const auto shortened = [&](qsizetype kept) {
        // For example, kept 7 gives a head of 3 and a tail of 4.
        qsizetype head = kept / 2;
        qsizetype tail = kept - head;
        if (head > 0 && text.at(head - 1).isHighSurrogate())
            --head;
        qsizetype from = text.size() - tail;
        // A tail starting on a low surrogate skips it, so its pair is never split.
        if (tail > 0 && text.at(from).isLowSurrogate())
            ++from;
        return text.left(head) + ellipsis + text.mid(from);
    };
    qsizetype low = 0;
    // The search starts one below the full length, since the whole text is already known not to
    // fit.
    qsizetype high = text.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        // The surrogate adjustments only remove characters, so a width that fits stays within
        // maxWidth.
        if (measureWidth(style, shortened(mid)) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    const QString shown = shortened(low);
    CutRecord::note(style, text, shown);
    return shown;
}

namespace {

// A line of Wrap::words wider than its width holds one word alone (Qt's word wrap never breaks
// inside a word): that word is drawn cut. Half a pixel of slack for the advances' rounding.
bool overflows(const QTextLine& line, qreal maxWidth)
{
    // Widths below 1 count as 1; a line overflows a width of 0 only once it is wider than 1.5.
    return line.naturalTextWidth() > std::max<qreal>(maxWidth, 1) + 0.5;
}

// Lays `text` out in lines no wider than `maxWidth`; returns the height used.
qreal layOut(QTextLayout& layout, qreal maxWidth, Wrap wrap, WrappedText* measured)
{
    QTextOption option;
    option.setWrapMode(wrap == Wrap::words ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qreal wide = 0;
    int count = 0;
    bool cut = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A width of at least 1 is given to the layout even when maxWidth is 0 or negative.
        line.setLineWidth(std::max<qreal>(maxWidth, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (wrap == Wrap::words && overflows(line, maxWidth)) {
            cut = true;
            // A cut line counts as the full width, since drawWrapped() draws its word elided to
            // exactly that width.
            wide = std::max(wide, std::max<qreal>(maxWidth, 1));
        } else {
            wide = std::max(wide, line.naturalTextWidth());
        }
        ++count;
    }
    layout.endLayout();
    if (measured) {
        measured->width = wide;
        measured->lineCount = count;
        measured->cut = cut;
    }
    // The total height is rounded up to a whole pixel.
    return std::ceil(y);
}

} // namespace

WrappedText measureWrapped(const TextStyle& style, const QString& text, qreal maxWidth, Wrap wrap)
{
    // Empty text measures one line high, 0 wide, with a line count of 1, and it bypasses the
    // cache.
    if (text.isEmpty())
        return {lineHeight(style), 0, 1};
    return Measurements::here().wrapped(style, text, maxWidth, wrap, [&] {
        // The same transformed text that drawWrapped() lays out, so the measured lines match the
        // drawn ones.
        QTextLayout layout(HomePath::withPathsWhole(displayed(style, text)), style.font());
        WrappedText result;
        result.height = layOut(layout, maxWidth, wrap, &result);
        return result;
    });
}

void drawWrapped(QPainter& painter, const TextStyle& style, const QRectF& rect, const QString& text,
                 Qt::Alignment alignment, Wrap wrap)
{
    if (text.isEmpty())
        return;
    const QString shown = HomePath::withPathsWhole(displayed(style, text));
    QTextLayout layout(shown, style.font());
    // Laid out again without the cache; only the measure is remembered.
    layOut(layout, rect.width(), wrap, nullptr);
    // The layout's text is already in capitals.
    TextStyle asShown = style;
    asShown.uppercase = false;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const bool cut = wrap == Wrap::words && overflows(line, rect.width());
        const QString word = cut
            ? elided(asShown,
                     shown.mid(line.textStart(), line.textLength()).remove(QChar(HomePath::wordJoiner)).trimmed(),
                     rect.width())
            : QString();
        // Alignment goes by the width actually drawn: the elided word's width for a cut line.
        const qreal lineWidth = cut ? Type::width(asShown, word) : line.naturalTextWidth();
        qreal dx = 0;
        if (alignment & Qt::AlignHCenter)
            dx = (rect.width() - lineWidth) / 2;
        else if (alignment & Qt::AlignRight)
            dx = rect.width() - lineWidth;
        if (cut) {
            painter.setFont(style.font());
            // The baseline is the line's top plus its ascent, which is where the layout would have
            // put it.
            Type::draw(painter, asShown, rect.topLeft() + QPointF(dx, line.y() + line.ascent()), word);
        } else {
            // The layout has already placed each line vertically, so only the alignment offset is
            // added.
            line.draw(&painter, rect.topLeft() + QPointF(dx, 0));
        }
    }
}

namespace {
// The innermost open record on this thread; records open on other threads never see this thread's
// cuts.
thread_local CutRecord* openRecord = nullptr;
} // namespace

// Pushes the record as the innermost, remembering the one it hides.
CutRecord::CutRecord() : m_outer(openRecord)
{
    openRecord = this;
}

CutRecord::~CutRecord()
{
    // Restores the hidden record, so records must end in the reverse of the order they began, as
    // scoped objects do.
    openRecord = m_outer;
}

void CutRecord::note(const TextStyle& style, const QString& text, const QString& shown)
{
    // With no record open, the cut is not kept anywhere.
    if (openRecord)
        openRecord->m_cuts.append({style, text, shown});
}

} // namespace Type
} // namespace plenwick
