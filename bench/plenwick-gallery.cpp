// Draws every component of the design system in each of its states, in the light and the dark
// appearance, at device pixel ratio 2, and writes one PNG per picture into OUTDIR, printing one
// JSON line per file. Runs offscreen; it reads nothing of the user's and touches no bus.
//
//     plenwick-gallery OUTDIR

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/BigNumber.h"
#include "DesignSystem/BrandMark.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/ClassificationBadge.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/RegenerationView.h"
#include "DesignSystem/Ribbon.h"
#include "DesignSystem/SafetyEvidence.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/SwitchToggle.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/WhyDisclosure.h"

#include "BenchJson.h"
#include "BenchSupport.h"
#include "PictureSupport.h"
#include "ViewPicture.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <limits>

using namespace plenwick;

namespace {

// The window behind a component: the canvas colour, so both appearances read as they would in
// the program.
class Backdrop : public PaintedView {
public:
    // The colour defaults to the canvas token, which is what the host behind every picture uses;
    // the card header passes accentSoft instead.
    explicit Backdrop(DynamicColor colour = Palette::canvas) : m_colour(colour) {}

protected:
    // Resolves the stored colour for the appearance handed in at each paint and fills the whole
    // widget, so one backdrop serves both light and dark.
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillRect(rect(), m_colour.resolved(appearance));
    }

private:
    // Kept as a DynamicColor rather than a QColor so the same instance can be resolved differently
    // per appearance.
    DynamicColor m_colour;
};

// A sheet drawn directly with the painter functions (palette, type, symbols, hairlines).
class Sheet : public PaintedView {
public:
    using Paint = std::function<void(QPainter&, Appearance, const QRect&)>;
    // The size is both fixed and returned as the hint, so the host layout in main measures the
    // sheet at exactly this size.
    Sheet(QSize size, Paint paint) : m_size(size), m_paint(std::move(paint)) { setFixedSize(size); }
    QSize sizeHint() const override { return m_size; }

protected:
    // The paint function gets the widget's rect, but the sheets below ignore it and draw in
    // absolute coordinates laid out for their fixed size.
    void draw(QPainter& painter, Appearance appearance) override { m_paint(painter, appearance, rect()); }

private:
    QSize m_size;
    Paint m_paint;
};

// A chip for the flow layout pictures.
class Chip : public PaintedView {
public:
    // minimumWidth lets a chip be wider than its text needs; zero keeps the text-based width.
    explicit Chip(const QString& text, qreal minimumWidth = 0) : m_text(text), m_minimumWidth(minimumWidth) {}
    QSize sizeHint() const override
    {
        // Width is the label's text width plus 24 (12 on each side), or minimumWidth if that is
        // larger; height is always 26. A label 50 wide gives 74; the oversized chip asks for 300
        // whatever its text.
        return QSize(int(std::max(m_minimumWidth, Type::width(Type::label, m_text) + 24)), 26);
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        // A radius of half the height turns the ends into full semicircles: 13 for a 26-pixel
        // chip.
        painter.fillPath(continuousRoundedRect(QRectF(rect()), height() / 2.0), Palette::elevated.resolved(appearance));
        strokeInside(painter, QRectF(rect()), height() / 2.0, Palette::hairline.resolved(appearance));
        painter.setPen(Palette::secondary.resolved(appearance));
        // Centres the label's line box vertically, then adds the ascent to get the baseline,
        // because Type::draw takes a baseline point rather than a top.
        const qreal top = (height() - Type::lineHeight(Type::label)) / 2 + Type::metrics(Type::label).ascent();
        // Horizontally centred by the same measured width that sizeHint used.
        Type::draw(painter, Type::label, QPointF((width() - Type::width(Type::label, m_text)) / 2, top), m_text);
    }

private:
    QString m_text;
    qreal m_minimumWidth;
};

// One entry per component state; main calls make once per appearance, so each appearance gets a
// fresh widget tree.
struct Picture {
    QString component;
    QString state;
    int width; // the content width; 0: the content's own
    // Returns a new parentless widget; the host's layout takes it over in main.
    std::function<QWidget*()> make;
    // When set, main marks the host as snapshotting before make runs, so the content inherits the
    // flag.
    bool snapshotting = false;
};

// Sets the pen before drawing, and leaves it set for whatever the caller paints next.
void drawText(QPainter& painter, const TextStyle& style, qreal x, qreal baseline, const QString& text,
              const QColor& colour)
{
    painter.setPen(colour);
    Type::draw(painter, style, QPointF(x, baseline), text);
}

QWidget* paletteSheet()
{
    // Names are plain ASCII and are turned into QStrings with fromLatin1 when drawn.
    struct Token {
        const char* name;
        DynamicColor colour;
    };
    const QList<Token> tokens{
        {"canvas", Palette::canvas},
        {"surface", Palette::surface},
        {"elevated", Palette::elevated},
        {"sunken", Palette::sunken},
        {"hover", Palette::hover},
        {"hairline", Palette::hairline},
        {"strong", Palette::strong},
        {"primary", Palette::primary},
        {"secondary", Palette::secondary},
        {"tertiary", Palette::tertiary},
        {"onAccent", Palette::onAccent},
        {"accent", Palette::accent},
        {"accentSoft", Palette::accentSoft},
        {"accentLine", Palette::accentLine},
        {"warn", Palette::warn},
        {"warnSoft", Palette::warnSoft},
        {"danger", Palette::danger},
        {"dangerSoft", Palette::dangerSoft},
        {"info", Palette::info},
        {"accentFill", Palette::accentFill},
    };
    // The list is captured by value, so it lives as long as the sheet's paint function rather than
    // this call.
    return new Sheet(QSize(560, 390), [tokens](QPainter& p, Appearance a, const QRect&) {
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            // Four columns 140 apart and rows 40 apart: twenty tokens fill five rows, the last
            // swatch ending at y 188, clear of the sections that start at 214.
            const qreal x = (i % 4) * 140;
            const qreal y = (i / 4) * 40;
            const QRectF swatch(x, y, 28, 28);
            p.fillPath(continuousRoundedRect(swatch, 6), tokens.at(i).colour.resolved(a));
            // The strong outline keeps a swatch visible when its colour is close to the backdrop.
            strokeInside(p, swatch, 6, Palette::strong.resolved(a));
            drawText(p, Type::bodySmall, x + 36, y + 18, QString::fromLatin1(tokens.at(i).name),
                     Palette::primary.resolved(a));
        }
        // The classification column starts at the same baseline as the Categories heading and
        // steps 20 per case.
        qreal y = 214;
        drawText(p, Type::eyebrow, 0, y, QStringLiteral("Classification text"), Palette::tertiary.resolved(a));
        for (const Classification c : allCases<Classification>()) {
            y += 20;
            drawText(p, Type::label, 0, y, displayName(c), Palette::classificationText(c).resolved(a));
        }
        drawText(p, Type::eyebrow, 160, 214, QStringLiteral("Categories"), Palette::tertiary.resolved(a));
        const QList<ModuleID> modules = allCases<ModuleID>();
        for (qsizetype i = 0; i < modules.size(); ++i) {
            // Seven categories per column, columns 200 apart from x 160; index 8, for example,
            // lands at x 360 and row y 254.
            const qreal x = 160 + (i / 7) * 200;
            const qreal rowY = 228 + (i % 7) * 26;
            QPainterPath dot;
            // A 10-pixel dot placed 3 below the row top, so its centre sits near the text baseline
            // at rowY + 12.
            dot.addEllipse(QRectF(x, rowY + 3, 10, 10));
            p.fillPath(dot, Palette::category(modules.at(i)).resolved(a));
            drawText(p, Type::bodySmall, x + 18, rowY + 12, displayName(modules.at(i)), Palette::primary.resolved(a));
        }
    });
}

QWidget* typeSheet()
{
    struct Sample {
        const char* name;
        TextStyle style;
        const char* text;
    };
    const QList<Sample> samples{
        {"displayL", Type::displayL, "Reclaimable space"},
        {"title1", Type::title1, "Clean up"},
        {"title2", Type::title2, "Projects"},
        {"title3", Type::title3, "Derived data"},
        {"body", Type::body, "Build output Xcode writes for every project."},
        {"bodySmall", Type::bodySmall, "Rebuilt the next time you build."},
        {"label", Type::label, "Scan again"},
        {"caps", Type::caps, "Last scanned"},
        {"eyebrow", Type::eyebrow, "Storage"},
        {"numberXL", Type::numberXL, "118.4"},
        {"numberL", Type::numberL, "1,204 items"},
        {"numberM", Type::numberM, "111.1 vs 888.8 GB"},
        {"numberS", Type::numberS, "12.4 GB of 994.7 GB"},
        {"path", Type::path, "~/Library/Developer/Xcode/DerivedData"},
    };
    // Samples are stacked by their own metrics, so the sheet's 450-pixel height has to hold the
    // sum of every style's ascent, descent and 10-pixel gap.
    return new Sheet(QSize(560, 450), [samples](QPainter& p, Appearance a, const QRect&) {
        qreal y = 0;
        for (const Sample& s : samples) {
            const QFontMetricsF m = Type::metrics(s.style);
            // Advancing by the sample's ascent first puts both the caps name and the sample on one
            // shared baseline; the descent and gap are added afterwards.
            y += m.ascent();
            drawText(p, Type::caps, 0, y, QString::fromLatin1(s.name), Palette::tertiary.resolved(a));
            // Sample text goes through fromUtf8, unlike the Latin-1 names.
            drawText(p, s.style, 90, y, QString::fromUtf8(s.text), Palette::primary.resolved(a));
            y += m.descent() + 10;
        }
    });
}

QWidget* symbolSheet()
{
    QStringList names = Symbols::names();
    // Adds a name that is not among the known symbols, so the sheet also shows what Symbols::paint
    // draws for an unknown name.
    names.append(QStringLiteral("no.such.symbol"));
    // Height is 40 plus 56 for each row of five, rounded up by (n + 4) / 5: twelve names make
    // three rows, 208 pixels.
    return new Sheet(QSize(560, 40 + 56 * ((names.size() + 4) / 5)), [names](QPainter& p, Appearance a, const QRect&) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Five columns 112 wide; each symbol box is 24 square at 40 into its column.
            const qreal x = (i % 5) * 112;
            const qreal y = (i / 5) * 56;
            const QRectF box(x + 40, y, 24, 24);
            // The hover fill marks the box bounds, so the symbol's placement inside them can be
            // seen.
            p.fillRect(box, Palette::hover.resolved(a));
            Symbols::paint(p, names.at(i), box, Palette::primary.resolved(a));
            // Elided to 108 so the label fits its 112-pixel column, then centred by its elided
            // width.
            const QString label = Type::elided(Type::caps, names.at(i), 108);
            drawText(p, Type::caps, x + (112 - Type::width(Type::caps, label)) / 2, y + 40, label,
                     Palette::secondary.resolved(a));
        }
    });
}

QWidget* marksSheet(bool emptied)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setSpacing(24);
    row->setContentsMargins(0, 0, 0, 0);
    // Three marks at 64, 40 and 24 pixels, each with its own colour token.
    for (const auto& [size, colour] :
         {std::pair{64, Palette::primary}, std::pair{40, Palette::accent}, std::pair{24, Palette::secondary}}) {
        auto* mark = new BrandMark;
        mark->setFixedSize(size, size);
        mark->setColor(colour);
        // The fallback state gives each mark a default-constructed table in place of whatever it
        // starts with.
        if (emptied) {
            MarkTable table;
            mark->setMarkTable(table);
        }
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
    // The tray icon uses the same choice: an empty table for the fallback, the built-in one
    // otherwise.
    const MarkTable table = emptied ? MarkTable() : MarkTable::builtIn();
    // Width is the icon at four times 17×12 (68) plus 16 of padding, plus a 48-pixel strip; height
    // is 48 plus 16.
    row->addWidget(new Sheet(QSize(17 * 4 + 16 + 48, 12 * 4 + 16),
                             [table](QPainter& p, Appearance a, const QRect&) {
                                 // The tray icon as a panel of this appearance shows it (trays do not tint): four times
                                 // over, then at its size on a strip of panel.
                                 const QPixmap pixmap = MenuBarMark::make(table, a).pixmap(MenuBarMark::kSize, 2.0);
                                 // Fixed panel colours per appearance, not palette tokens.
                                 const QColor panel =
                                     a == Appearance::dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xF6, 0xF5, 0xF4);
                                 p.fillRect(QRectF(0, 0, 17 * 4 + 16, 12 * 4 + 16), panel);
                                 // The enlarged copy sits 8 in from each edge of the 84×64 panel.
                                 p.drawPixmap(QRectF(8, 8, 17 * 4, 12 * 4), pixmap, QRectF(pixmap.rect()));
                                 p.fillRect(QRectF(17 * 4 + 16, 14, 48, 28), panel);
                                 // The actual-size icon, 17×12, is placed at 15 across and 8 down
                                 // inside the 48×28 strip that starts at y 14.
                                 p.drawPixmap(QRectF(17 * 4 + 16 + 15, 22, 17, 12), pixmap, QRectF(pixmap.rect()));
                             }),
                   0, Qt::AlignVCenter);
    // The stretch keeps the marks and tray sheet at the leading edge when the row is wider than
    // they need.
    row->addStretch(1);
    return box;
}

// Every ribbon picture is built through this helper, so segments, bar height, spacing and total
// are set before the view is shown.
Ribbon* ribbon(const QList<Ribbon::Segment>& segments, qreal height, qreal spacing, std::optional<quint64> total)
{
    auto* r = new Ribbon;
    r->setSegments(segments);
    r->setBarHeight(height);
    r->setSpacing(spacing);
    r->setTotal(total);
    return r;
}

// `widgets` in a column, or in a row kept to the leading edge.
QWidget* stack(const QList<QWidget*>& widgets, Qt::Orientation orientation, int spacing)
{
    auto* box = new QWidget;
    // The box gets the layout as it is constructed.
    auto* layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, orientation == Qt::Vertical ? Qt::Alignment() : Qt::AlignVCenter);
    // The row's stretch takes up any extra width after its children.
    if (orientation == Qt::Horizontal)
        layout->addStretch(1);
    return box;
}

QWidget* column(const QList<QWidget*>& widgets, int spacing = 12)
{
    return stack(widgets, Qt::Vertical, spacing);
}

QWidget* row(const QList<QWidget*>& widgets, int spacing = 12)
{
    return stack(widgets, Qt::Horizontal, spacing);
}

QWidget* flow(const QList<QWidget*>& children, qreal spacing, qreal lineSpacing, Qt::Alignment alignment)
{
    auto* box = new QWidget;
    auto* layout = new FlowLayout(spacing, lineSpacing, alignment, box);
    for (QWidget* child : children)
        layout->addWidget(child);
    // Marking the box height-for-width makes main's host layout report hasHeightForWidth, so the
    // flow's height is measured at the width actually chosen.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    return box;
}

QList<QWidget*> moduleChips()
{
    QList<QWidget*> chips;
    // One chip per ModuleID case, labelled with its display name.
    for (const ModuleID id : allCases<ModuleID>())
        chips.append(new Chip(displayName(id)));
    return chips;
}

ProjectSafety audit(ProjectSafety::Confidence confidence, const QList<SafetySignal>& signals)
{
    // Every audit uses a default GitState; only the confidence and the signals differ between
    // pictures.
    return ProjectSafety(confidence, signals, GitState());
}

// Shared signals covering the three weights, reused by the evidence, row and disclosure pictures.
const SafetySignal kCommitted{SafetySignal::Weight::reassuring, QStringLiteral("Every commit is on a remote branch")};
const SafetySignal kClean{SafetySignal::Weight::reassuring, QStringLiteral("No uncommitted changes")};
const SafetySignal kUntracked{SafetySignal::Weight::caution,
                              QStringLiteral("3 untracked files are not backed up anywhere")};
const SafetySignal kLocalOnly{SafetySignal::Weight::blocking,
                              QStringLiteral("2 commits exist only on this machine and would be hard to recover if the "
                                             "working copy were lost")};
const SafetySignal kStash{SafetySignal::Weight::blocking, QStringLiteral("A stash holds uncommitted work")};

QWidget* disclosure(bool open)
{
    // The observable is on the heap because the widget holds only a binding to it; it is freed
    // when the widget is destroyed.
    auto* state = new Observable<bool>(open);
    auto* w = new WhyDisclosure(QStringLiteral("Why is this safe?"), state->binding());
    // The picture's owner keeps the state for as long as the view lives.
    QObject::connect(w, &QObject::destroyed, [state] { delete state; });
    // The disclosure holds a signal row and a regeneration view, so the open state shows mixed
    // content.
    w->addContent(new SafetySignalRow(kCommitted));
    w->addContent(new RegenerationView(Regeneration::command(QStringLiteral("npm install"))));
    return w;
}

QWidget* search(const QString& text)
{
    auto* state = new Observable<QString>(text);
    auto* w = new SearchField(QStringLiteral("Search caches and projects"), state->binding(), QStringLiteral("Search"));
    // Same ownership as the disclosure: the state goes with the field.
    QObject::connect(w, &QObject::destroyed, [state] { delete state; });
    return w;
}

QWidget* toggle(bool on)
{
    auto* state = new Observable<bool>(on);
    auto* w = new SwitchToggle(state->binding());
    // Same ownership pattern, one observable per toggle.
    QObject::connect(w, &QObject::destroyed, [state] { delete state; });
    return w;
}

QWidget* tallContent()
{
    QList<QWidget*> rows;
    // Fourteen body rows with 8 pixels between them, the content both ScrollIfNeeded pictures wrap
    // with a limit of 120.
    for (int i = 1; i <= 14; ++i) {
        auto* label =
            new StyledLabel(QStringLiteral("Row %1 of the scrolled content").arg(i), Type::body, Palette::primary);
        rows.append(label);
    }
    return column(rows, 8);
}

QWidget* card(qreal radius)
{
    // The card's own layout has no margins or spacing, so the header touches its top and sides.
    auto* c = new CardSurface(radius);
    auto* stack = new QVBoxLayout(c);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // A header that runs to the card's edges shows the clip at the rounded corners.
    auto* header = new Backdrop(Palette::accentSoft);
    header->setFixedHeight(36);
    stack->addWidget(header);
    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    // Only the body is inset; the header keeps running to the card's edges.
    inner->setContentsMargins(16, 14, 16, 16);
    inner->addWidget(new SectionLabel(QStringLiteral("Reclaimable")));
    inner->addWidget(new StyledLabel(QStringLiteral("Radius %1").arg(radius), Type::title3, Palette::primary));
    stack->addWidget(body);
    return c;
}

QWidget* hairlines()
{
    // Three 32-pixel rows stacked at y 0, 32 and 64, then a 30-pixel block at 100, leaving a
    // 4-pixel gap above it.
    return new Sheet(QSize(320, 130), [](QPainter& p, Appearance a, const QRect&) {
        const QColor line = Palette::hairline.resolved(a);
        for (int i = 0; i < 3; ++i) {
            const QRectF r(0, i * 32, 320, 32);
            p.fillRect(r, Palette::surface.resolved(a));
            drawText(p, Type::body, 12, r.top() + 20, QStringLiteral("Row with a bottom hairline"),
                     Palette::primary.resolved(a));
            // Each row draws only its bottom edge, so a row's line forms the divider with the next
            // row.
            hairline(p, r, Edge::bottom, line);
        }
        const QRectF top(0, 100, 320, 30);
        p.fillRect(top, Palette::surface.resolved(a));
        // The lone block draws every edge except the bottom.
        hairline(p, top, Edge::top, line);
        hairline(p, top, Edge::leading, line);
        hairline(p, top, Edge::trailing, line);
        drawText(p, Type::body, 12, top.top() + 19, QStringLiteral("Top, leading and trailing"),
                 Palette::primary.resolved(a));
    });
}

QList<Picture> pictures()
{
    using S = Ribbon::Segment;
    // Two segments of this size add up past quint64's range, the case the last ribbon picture
    // shows.
    const quint64 huge = std::numeric_limits<quint64>::max() - 5;
    // The list order is the order in which main writes files and prints lines.
    QList<Picture> list{
        {"Palette", "tokens", 0, paletteSheet},
        {"Type", "scale", 0, typeSheet},
        {"Symbols", "all", 0, symbolSheet},
        {"BrandMark", "artwork", 0, [] { return marksSheet(false); }},
        {"BrandMark", "fallback", 0, [] { return marksSheet(true); }},
        {"Hairline", "edges", 0, hairlines},
        {"CardSurface", "radius13", 320, [] { return card(13); }},
        {"CardSurface", "radius0", 320, [] { return card(0); }},
        {"Ribbon", "states", 360,
         [=] {
             // Only the free segment sets the fourth field.
             const QList<S> parts{{"xcode", 48, Palette::category(ModuleID::xcode)},
                                  {"docker", 30, Palette::category(ModuleID::docker)},
                                  {"node", 14, Palette::category(ModuleID::node)},
                                  {"free", 8, Palette::hover, true}};
             // Ribbons sit in one column, each under a label naming the case it draws.
             return column({
                 new SectionLabel(QStringLiteral("Disk: total given, 5 px, spacing 1")),
                 ribbon({{"used", 620, Palette::primary}, {"reclaimable", 180, Palette::accent}}, 5, 1, 1000),
                 new SectionLabel(QStringLiteral("Composition, outlined last segment")),
                 ribbon(parts, 10, 2, std::nullopt),
                 new SectionLabel(QStringLiteral("No segments, total given")),
                 ribbon({}, 8, 1, 100),
                 new SectionLabel(QStringLiteral("All zero")),
                 ribbon({{"a", 0, Palette::accent}, {"b", 0, Palette::warn}, {"c", 0, Palette::danger}}, 8, 2,
                        std::nullopt),
                 new SectionLabel(QStringLiteral("Total smaller than the sum")),
                 ribbon({{"a", 60, Palette::accent}, {"b", 60, Palette::warn}}, 8, 2, 100),
                 new SectionLabel(QStringLiteral("Near 2^64 bytes")),
                 ribbon({{"a", huge, Palette::info}, {"b", huge, Palette::accent}}, 8, 2, std::nullopt),
             });
         }},
        {"Dot", "sizes", 0,
         [] {
             // Five dots from 6 to 16 pixels, the last two in category colours.
             return row({new Dot(Palette::accent, 6), new Dot(Palette::warn, 8), new Dot(Palette::danger, 10),
                         new Dot(Palette::category(ModuleID::python), 12),
                         new Dot(Palette::category(ModuleID::go), 16)});
         }},
        {"ClassificationBadge", "all", 0,
         [] {
             // Three classifications and one standing, all passed to the same badge type.
             return row({new ClassificationBadge(Classification::safe), new ClassificationBadge(Classification::review),
                         new ClassificationBadge(Classification::protected_),
                         new ClassificationBadge(Standing::heldBack)},
                        8);
         }},
        {"BigNumber", "natural", 420, [] { return new BigNumber("118.4", "GB", Palette::accent); }},
        {"BigNumber", "trailing", 420,
         [] { return new BigNumber("42.7", "GB", Palette::primary, QStringLiteral("free")); }},
        {"BigNumber", "shrunk", 190,
         [] { return new BigNumber("118.4", "GB", Palette::accent, QStringLiteral("free")); }},
        {"BigNumber", "elided", 100,
         [] { return new BigNumber("18446.7", "PB", Palette::warn, QStringLiteral("free")); }},
        {"SectionLabel", "states", 320,
         [] {
             // A plain label, a literal one, and one with an empty string.
             return column({new SectionLabel(QStringLiteral("Largest items")),
                            SectionLabel::literal(QStringLiteral("node_modules")), new SectionLabel(QString())},
                           8);
         }},
        {"AccentButton", "states", 0,
         [] {
             // setDown puts the buttons in the pressed look without any input being sent.
             auto* pressedProminent = new AccentButton(QStringLiteral("Clean 12.4 GB"), {true});
             pressedProminent->setDown(true);
             auto* pressedQuiet = new AccentButton(QStringLiteral("Cancel"), {false});
             pressedQuiet->setDown(true);
             // Rows of normal buttons, pressed buttons, and one long label.
             return column(
                 {row({new AccentButton(QStringLiteral("Clean 12.4 GB"), {true}),
                       new AccentButton(QStringLiteral("Cancel"), {false})}),
                  row({pressedProminent, pressedQuiet}),
                  row({new AccentButton(QStringLiteral("Move to Trash and keep one verified copy"), {true})})});
         }},
        {"RegenerationView", "command", 360,
         [] {
             return new RegenerationView(
                 Regeneration::command(QStringLiteral("xcodebuild -resolvePackageDependencies")));
         }},
        {"RegenerationView", "action", 360,
         [] {
             return column(
                 {new RegenerationView(Regeneration::action(QStringLiteral("Open the project and build it again."))),
                  new RegenerationView(Regeneration::automatic(QStringLiteral(
                      "Rebuilt automatically the next time you build; the first build afterwards takes longer.")))},
                 10);
         }},
        {"ScrollIfNeeded", "scrolling", 320, [] { return new ScrollIfNeeded(tallContent(), 120); }},
        {"ScrollIfNeeded", "snapshot", 320, [] { return new ScrollIfNeeded(tallContent(), 120); }, true},
        {"SwitchToggle", "states", 0,
         [] {
             return row({toggle(false), toggle(true)});
         }},
        {"SearchField", "empty", 300, [] { return search(QString()); }},
        {"SearchField", "text", 300, [] { return search(QStringLiteral("derived")); }},
        {"SearchField", "snapshotEmpty", 300, [] { return search(QString()); }, true},
        {"SearchField", "snapshotText", 300, [] { return search(QStringLiteral("derived")); }, true},
        {"FlowLayout", "leading", 360, [] { return flow(moduleChips(), 8, 2, Qt::AlignLeft); }},
        {"FlowLayout", "centred", 360, [] { return flow(moduleChips(), 7, 7, Qt::AlignHCenter); }},
        {"FlowLayout", "oversized", 240,
         [] {
             // The middle chip asks for 300 pixels inside a 240-pixel content width.
             return flow({new Chip(QStringLiteral("Short")),
                          new Chip(QStringLiteral("A chip far wider than the row"), 300),
                          new Chip(QStringLiteral("After"))},
                         7, 7, Qt::AlignHCenter);
         }},
        {"SafetyEvidence", "certain", 360,
         [] {
             // Each evidence picture passes true except riskyFull, which passes false;
             // riskyCompact and riskyFull share one audit.
             return new SafetyEvidence(audit(ProjectSafety::Confidence::certain, {kCommitted, kClean}), true);
         }},
        {"SafetyEvidence", "likely", 360,
         [] {
             return new SafetyEvidence(audit(ProjectSafety::Confidence::likely, {kUntracked, kCommitted}), true);
         }},
        {"SafetyEvidence", "unproven", 360,
         [] { return new SafetyEvidence(audit(ProjectSafety::Confidence::unproven, {kUntracked}), true); }},
        {"SafetyEvidence", "riskyCompact", 360,
         [] {
             return new SafetyEvidence(audit(ProjectSafety::Confidence::risky, {kLocalOnly, kCommitted, kStash}), true);
         }},
        {"SafetyEvidence", "riskyFull", 360,
         [] {
             return new SafetyEvidence(audit(ProjectSafety::Confidence::risky, {kLocalOnly, kCommitted, kStash}),
                                       false);
         }},
        {"SafetySignalRow", "weights", 320,
         [] {
             // One row per weight, reassuring, caution and blocking.
             return column({new SafetySignalRow(kCommitted), new SafetySignalRow(kUntracked),
                            new SafetySignalRow(kLocalOnly)},
                           5);
         }},
        {"WhyDisclosure", "closed", 320, [] { return disclosure(false); }},
        {"WhyDisclosure", "open", 320, [] { return disclosure(true); }},
    };
    return list;
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-gallery OUTDIR\n"
    "Draws every design-system component in each of its states, light and dark, into OUTDIR.\n";

int main(int argc, char** argv)
{
    QString outdir;
    // Arguments are read one at a time; kUsage is what --help prints.
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        // Only the first operand becomes OUTDIR; a second operand or any other argument goes to
        // unknown().
        if (arguments.isOperand() && outdir.isEmpty())
            outdir = QFile::decodeName(arguments.current());
        else
            arguments.unknown();
    }
    // Fails when the loop ended without an operand.
    if (outdir.isEmpty())
        arguments.fail("no OUTDIR given");
    // Created before QApplication, as is the glyph setting below.
    picturekit::OffscreenPictures offscreen;
    // The same bytes run after run, whatever was drawn before a picture.
    ViewPicture::drawGlyphsOneWay();
    // Every picture at twice the density, as on a high-resolution screen.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    const QDir out(outdir);
    // mkpath creates any missing parents and succeeds if the directory already exists.
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "plenwick-gallery: cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }

    int failures = 0;
    // Each picture is drawn once per appearance, so every entry yields two files.
    for (const Picture& picture : pictures()) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // The host lives only for this iteration; destroying it destroys the content, and
            // through the destroyed connections, any observables the content made.
            Backdrop host;
            // Appearance and snapshotting are set on the host before make runs, so the content
            // inherits them once it joins.
            ViewEnvironment::setAppearance(&host, appearance);
            if (picture.snapshotting)
                ViewEnvironment::setSnapshotting(&host, true);
            // 20-pixel margins around the content, included in every measurement below.
            auto* layout = new QVBoxLayout(&host);
            layout->setContentsMargins(20, 20, 20, 20);
            QWidget* content = picture.make();
            // A positive width fixes the content; zero leaves the content's own size hint.
            if (picture.width > 0)
                content->setFixedWidth(picture.width);
            layout->addWidget(content);
            // Views made before they joined the host learn what they now inherit.
            ViewEnvironment::notify(&host);
            host.show();
            // Lets polish and layout events run before the host is measured.
            QCoreApplication::processEvents();
            // Width comes from the layout's size hint, margins included; height is taken for that
            // width when an item, such as a flow, depends on it.
            const int width = layout->totalSizeHint().width();
            const int height =
                layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
            // Never smaller than the layout's minimum height.
            host.resize(width, std::max(height, layout->totalMinimumSize().height()));
            // Lets the resize and the relayout settle before the grab.
            QCoreApplication::processEvents();
            // Under the scale factor of 2 the grabbed pixmap has twice as many pixels as the
            // host's logical size, and the JSON reports those pixel dimensions.
            const QPixmap pixmap = host.grab();
            const QString name = QStringLiteral("%1-%2-%3.png")
                                     .arg(picture.component, picture.state, picturekit::appearanceName(appearance));
            // A failed save is counted, but the loop goes on and still prints the line, with saved
            // false.
            const bool saved = pixmap.save(out.filePath(name));
            failures += saved ? 0 : 1;
            const QJsonObject line{{"file", name},
                                   {"component", picture.component},
                                   {"state", picture.state},
                                   {"appearance", picturekit::appearanceName(appearance)},
                                   {"width", pixmap.width()},
                                   {"height", pixmap.height()},
                                   {"devicePixelRatio", pixmap.devicePixelRatio()},
                                   {"saved", saved}};
            bench::printJsonLine(line);
        }
    }
    // Exits 1 if any file failed to save, 0 otherwise.
    return failures == 0 ? 0 : 1;
}
