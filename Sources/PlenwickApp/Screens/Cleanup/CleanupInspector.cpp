/*
 * Builds the clean-up screen's detail pane: a fixed heading, a stretch, and between them at most
 * one card, rebuilt from scratch on each show call. The card is a column of blocks made by the
 * free helpers below. Each block reads one group of fields from the Inspection that
 * CleanupLogic::inspection derives from the finding and the report, so the widgets decide nothing
 * themselves. The disclosure's open state is a Binding stored at construction and handed to every
 * new card's evidence block, which is how it outlives a change of finding. Height for width is
 * answered by the pane's layout, so the wrapping texts get the height they need.
 */
#include "Screens/Cleanup/CleanupInspector.h"

#include "DesignSystem/CardSurface.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/RegenerationView.h"
#include "DesignSystem/SafetyEvidence.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/TintedBox.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/WhyDisclosure.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Screens/ScreenParts.h"
#include "Screens/SelectableText.h"
#include "Support/TextMarker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

namespace {

using ScreenParts::column;
using ScreenParts::wrapping;

// One labelled fact: label, flexible space, value, with a hairline under it.
class FactRow : public PaintedView {
public:
    // The label takes the stretch (factor 1) and the value none, so spare width goes to the label
    // while the value keeps its own width at the right edge, 8 px from the label.
    explicit FactRow(const Fact& fact)
    {
        setObjectName(QStringLiteral("fact"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        auto* label = new StyledLabel(fact.label(), Type::bodySmall, Palette::tertiary, this);
        auto* value = new StyledLabel(fact.value(), Type::numberS, Palette::primary, this);
        value->setAlignment(Qt::AlignRight);
        row->addWidget(label, 1, Qt::AlignVCenter);
        row->addSpacing(8);
        row->addWidget(value, 0, Qt::AlignVCenter);
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        // Paints only the bottom hairline; the two labels are child widgets and paint themselves.
        // The colour is resolved against the appearance on every paint.
        hairline(painter, QRectF(rect()), Edge::bottom, Palette::hairline.resolved(appearance));
    }
};

// "block": a section label over a wrapping sentence.
QWidget* block(const QString& key, const QString& text, const QString& name)
{
    // Spacing 4 between the section label and its sentence; callers pass names such as
    // "evidenceMeasurement" as the block's name.
    return column(4, {new SectionLabel(key), wrapping(text, Type::bodySmall, Palette::secondary)}, name);
}

// The card's blocks, top to bottom.

// The module, the title, the size and what the finding is.
QWidget* header(const CleanupLogic::Inspection& shown)
{
    // Zero margins keep the dot and the module name flush with the left edge of the rest of the
    // column.
    auto* moduleRow = new QWidget;
    auto* moduleLayout = new QHBoxLayout(moduleRow);
    moduleLayout->setContentsMargins(0, 0, 0, 0);
    moduleLayout->setSpacing(6);
    moduleLayout->addWidget(new Dot(Palette::category(shown.module), 7), 0, Qt::AlignVCenter);
    moduleLayout->addWidget(new StyledLabel(shown.moduleName, Type::eyebrow, Palette::tertiary), 1, Qt::AlignVCenter);
    // sizeColour, not a fixed colour: inspection picks the class's colour, or the standing's text
    // colour for other standings.
    auto* size = new StyledLabel(shown.size, Type::numberL, shown.sizeColour);
    size->setObjectName(QStringLiteral("inspectorSize"));
    // Wrap::anywhere lets long unbroken text break inside a word instead of widening the card.
    auto* whatItIs = wrapping(shown.whatItIs, Type::bodySmall, Palette::secondary, QStringLiteral("inspectorWhatItIs"),
                              Type::Wrap::anywhere);
    // Adds 3 px above the explanation, on top of the column's spacing of 5.
    whatItIs->setContentsMargins(0, 3, 0, 0);
    return column(5,
                  {moduleRow, wrapping(shown.title, Type::title2, Palette::primary, QStringLiteral("inspectorTitle")),
                   size, whatItIs});
}

QWidget* detail(const CleanupLogic::Inspection& shown)
{
    auto* detail = new TintedBox(Palette::sunken, 7, QMargins(9, 9, 9, 9));
    detail->setObjectName(QStringLiteral("inspectorDetail"));
    // shown.detail is already escaped by inspection, so control and reordering characters show as
    // visible escapes.
    detail->column()->addWidget(wrapping(shown.detail, Type::path, Palette::secondary, {}, Type::Wrap::anywhere));
    return detail;
}

// The verdict: the class, or held back with what that means and why, right under it.
QWidget* classification(const CleanupLogic::Inspection& shown)
{
    auto* classBox = new TintedBox(shown.classFill, 9, QMargins(11, 8, 11, 8), 4);
    classBox->setObjectName(QStringLiteral("inspectorClass"));
    // Only a held-back finding carries a dashed-edge colour, so every other class keeps a plain
    // box.
    if (shown.classDashedEdge)
        classBox->setEdge(shown.classDashedEdge, true);
    auto* classRow = new QHBoxLayout;
    classRow->setSpacing(8);
    classRow->addWidget(new Dot(shown.classDot, 8), 0, Qt::AlignVCenter);
    auto* headline = new StyledLabel(shown.classHeadline, Type::label, shown.classText);
    headline->setObjectName(QStringLiteral("inspectorClassHeadline"));
    classRow->addWidget(headline, 1, Qt::AlignVCenter);
    classBox->column()->addLayout(classRow);
    // inspection sets toolNote and toolReason together for a held-back finding. value_or shows an
    // empty line instead of dereferencing a reason that is absent.
    if (shown.toolNote) {
        classBox->column()->addWidget(wrapping(*shown.toolNote, Type::bodySmall, Palette::primary,
                                               QStringLiteral("inspectorToolNote"), Type::Wrap::anywhere));
        classBox->column()->addWidget(wrapping(shown.toolReason.value_or(QString()), Type::bodySmall, Palette::warn,
                                               QStringLiteral("inspectorToolReason"), Type::Wrap::anywhere));
    }
    return classBox;
}

// What a removal does: its consequence and the command it runs.
QWidget* whatHappensNext(const CleanupLogic::Inspection& shown)
{
    // The section label always comes first and the whatHappensNext sentence always last. The
    // consequence row appears only when inspection filled it, which it does only for a finding
    // that is not protected. The command box appears only for a command removal.
    QList<QWidget*> next{new SectionLabel(PLENWICK_TEXT("What happens next"))};
    if (!shown.consequence.isEmpty()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("inspectorConsequence"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(7);
        // Top alignment keeps the symbol beside the first line when the sentence wraps.
        auto* symbol = new SymbolView(shown.consequenceSymbol, 10, Palette::secondary, QSize(12, 14));
        symbol->setObjectName(QStringLiteral("inspectorConsequenceSymbol"));
        layout->addWidget(symbol, 0, Qt::AlignTop);
        layout->addWidget(wrapping(shown.consequence, Type::label, Palette::primary,
                                   QStringLiteral("inspectorConsequenceText")),
                          1);
        next.append(row);
    }
    if (shown.commandLine) {
        auto* box = new TintedBox(Palette::sunken, 6, QMargins(7, 4, 7, 4));
        // Selectable so the command can be copied; it is already escaped for display.
        auto* command = new SelectableText(*shown.commandLine, Type::path, Palette::primary);
        command->setObjectName(QStringLiteral("inspectorCommand"));
        box->column()->addWidget(command);
        next.append(box);
    }
    next.append(wrapping(shown.whatHappensNext, Type::bodySmall, Palette::secondary, QStringLiteral("inspectorNext"),
                         Type::Wrap::anywhere));
    return column(6, next);
}

QWidget* howItComesBack(const CleanupLogic::Inspection& shown)
{
    auto* box = new TintedBox(shown.regenerationFill, 7, QMargins(9, 9, 9, 9), 5);
    box->setObjectName(QStringLiteral("inspectorRegeneration"));
    box->column()->addWidget(new SectionLabel(PLENWICK_TEXT("How it comes back")));
    // Dereferences regeneration without a check: makeCard calls this only when shown.regeneration
    // holds a value.
    box->column()->addWidget(new RegenerationView(*shown.regeneration));
    return box;
}

// The evidence behind the verdict, folded away under the disclosure `showsWhy` opens.
QWidget* evidence(const CleanupLogic::Inspection& shown, const Binding<bool>& showsWhy)
{
    // The disclosure gets the screen's binding, so if it is open for one finding, the next card's
    // disclosure is open too.
    auto* why = new WhyDisclosure(shown.disclosureTitleKey, showsWhy);
    why->setObjectName(QStringLiteral("inspectorWhy"));
    if (shown.whySuggested)
        why->addContent(wrapping(*shown.whySuggested, Type::bodySmall, Palette::secondary,
                                 QStringLiteral("evidenceWhy"), Type::Wrap::anywhere));
    // Each optional group is added only when it has content. Measurement and activity are always
    // added, since inspection always fills both.
    if (!shown.reassuring.isEmpty()) {
        QList<QWidget*> rows;
        for (const SafetySignal& signal : shown.reassuring)
            rows.append(new SafetySignalRow(signal));
        why->addContent(column(5, rows, QStringLiteral("evidenceReassuring")));
    }
    if (!shown.facts.isEmpty()) {
        QList<QWidget*> rows{new SectionLabel(PLENWICK_TEXT("Facts"))};
        for (const Fact& fact : shown.facts)
            rows.append(new FactRow(fact));
        why->addContent(column(5, rows, QStringLiteral("evidenceFacts")));
    }
    why->addContent(block(PLENWICK_TEXT("Measurement"), shown.measurement, QStringLiteral("evidenceMeasurement")));
    why->addContent(block(PLENWICK_TEXT("Activity evidence"), shown.activity, QStringLiteral("evidenceActivity")));
    if (shown.paths) {
        auto* paths = new SelectableText(*shown.paths, Type::path, Palette::secondary);
        paths->setObjectName(QStringLiteral("evidencePathsText"));
        why->addContent(
            column(4, {new SectionLabel(PLENWICK_TEXT("Paths / action")), paths}, QStringLiteral("evidencePaths")));
    }
    return why;
}

} // namespace

CleanupInspector::CleanupInspector(const Binding<bool>& showsWhy, QWidget* parent)
    : QWidget(parent), m_showsWhy(showsWhy)
{
    // The heading sits at index 0 and the stretch after it; show inserts a card at index 1,
    // between them.
    setObjectName(QStringLiteral("inspector"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(9);
    auto* heading = new SectionLabel(PLENWICK_TEXT("What this actually is"), this);
    heading->setObjectName(QStringLiteral("inspectorHeading"));
    m_layout->addWidget(heading);
    // A stretch, not a top alignment: an aligned layout is given its size hint, which ignores
    // the height the card's wrapping texts need at this width, and the card would be squeezed.
    m_layout->addStretch(1);
}

std::optional<QString> CleanupInspector::shownID() const
{
    // Copies the identifier out of the held finding; none while the pane shows only its heading.
    return m_shown ? std::optional<QString>(m_shown->id) : std::nullopt;
}

bool CleanupInspector::hasHeightForWidth() const
{
    return m_layout->hasHeightForWidth();
}

int CleanupInspector::heightForWidth(int width) const
{
    // Answered from the layout rather than from QWidget's default, so the card's wrapped texts are
    // counted at this width.
    return layoutHeightForWidth(m_layout, width);
}

void CleanupInspector::show(const std::optional<CleanupItem>& finding, const std::optional<ScanReport>& report)
{
    // The old card is taken out of the layout and deleted before a new one is made, so the layout
    // never holds two cards.
    if (m_card) {
        m_layout->removeWidget(m_card);
        delete m_card;
        m_card = nullptr;
    }
    // Stored even when empty, so shown() and shownID() report none once the pane is back to its
    // heading.
    m_shown = finding;
    if (finding) {
        m_card = makeCard(*finding, report);
        m_layout->insertWidget(1, m_card);
        // Called only after the card is placed in the pane.
        ViewEnvironment::notify(m_card);
    }
    // The content and its height for width have changed, so the parent layout must ask again.
    updateGeometry();
}

QWidget* CleanupInspector::makeCard(const CleanupItem& finding, const std::optional<ScanReport>& report)
{
    // inspection runs once per card, and every block helper reads from this one value.
    const CleanupLogic::Inspection shown = CleanupLogic::inspection(finding, report);
    auto* card = new CardSurface(13, this);
    card->setObjectName(QStringLiteral("inspectorCard"));
    auto* blocks = new QVBoxLayout(card);
    blocks->setContentsMargins(16, 16, 16, 16);
    blocks->setSpacing(14);
    blocks->addWidget(header(shown));
    blocks->addWidget(detail(shown));
    blocks->addWidget(classification(shown));
    // Block order is fixed. The safety block appears only when the finding's project was audited,
    // and "How it comes back" only with a regeneration.
    if (shown.safety) {
        auto* safety = new SafetyEvidence(*shown.safety, true);
        safety->setObjectName(QStringLiteral("inspectorSafety"));
        blocks->addWidget(safety);
    }
    blocks->addWidget(whatHappensNext(shown));
    if (shown.regeneration)
        blocks->addWidget(howItComesBack(shown));
    blocks->addWidget(evidence(shown, m_showsWhy));
    return card;
}

} // namespace plenwick
