/*
 * Builds the evidence box. SafetyEvidence::rebuild() fills a vertical layout with a headline row
 * (symbol and headline text) and, when shownSignals() returns any, a list of SafetySignalRow
 * widgets. draw() paints the tinted rounded background behind those children. Symbols and colours
 * come from switch tables keyed on the confidence or the signal weight. setSafety() always
 * rebuilds, with no equality check.
 */
#include "DesignSystem/SafetyEvidence.h"

#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

SafetySignalRow::SafetySignalRow(const SafetySignal& signal, QWidget* parent) : QWidget(parent), m_signal(signal)
{
    setObjectName(QStringLiteral("safetySignal"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);

    // The 2-pixel top margin and the stretch keep the 11-pixel symbol beside the sentence's first
    // line when the sentence wraps.
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 2, 0, 0);
    column->addWidget(new SymbolView(symbolName(signal.weight), 9, symbolColor(signal.weight), QSize(11, 11), this));
    column->addStretch(1);
    row->addLayout(column);

    // The text colour follows the weight as well, through textColor(), so reassuring sentences
    // read quieter than concerns.
    auto* text = new StyledLabel(signal.text(), Type::bodySmall, textColor(signal.weight), this);
    text->setObjectName(QStringLiteral("safetySignalText"));
    text->setWraps(true);
    text->setWrapMode(Type::Wrap::anywhere);
    row->addWidget(text, 1, Qt::AlignTop);
}

QString SafetySignalRow::symbolName(SafetySignal::Weight weight)
{
    switch (weight) {
    case SafetySignal::Weight::reassuring:
        return QStringLiteral("checkmark");
    case SafetySignal::Weight::caution:
        return QStringLiteral("exclamationmark");
    case SafetySignal::Weight::blocking:
        return QStringLiteral("xmark");
    }
    // Reached only for a value outside the listed weights; the result is an empty symbol name.
    return QString();
}

DynamicColor SafetySignalRow::symbolColor(SafetySignal::Weight weight)
{
    switch (weight) {
    case SafetySignal::Weight::reassuring:
        return Palette::accent;
    case SafetySignal::Weight::caution:
        return Palette::warn;
    case SafetySignal::Weight::blocking:
        return Palette::danger;
    }
    // A value outside the listed weights falls back to the secondary colour.
    return Palette::secondary;
}

DynamicColor SafetySignalRow::textColor(SafetySignal::Weight weight)
{
    // Reassuring sentences take the quieter tertiary colour; caution and blocking take secondary.
    return weight == SafetySignal::Weight::reassuring ? Palette::tertiary : Palette::secondary;
}

SafetyEvidence::SafetyEvidence(const ProjectSafety& safety, bool compact, QWidget* parent)
    : PaintedView(parent), m_safety(safety), m_compact(compact)
{
    // Minimum vertically: the box never gets shorter than its content's hint but may grow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_stack->setSpacing(8);
    rebuild();
}

void SafetyEvidence::setSafety(const ProjectSafety& safety, bool compact)
{
    m_safety = safety;
    m_compact = compact;
    rebuild();
    // rebuild() replaces the children, but the fill and border depend on the confidence and are
    // painted by draw(), so the painted face is invalidated too.
    invalidate();
}

QList<SafetySignal> SafetyEvidence::shownSignals(const ProjectSafety& safety, bool compact)
{
    // Concerns always come first. Compact form drops the reassuring signals; the full form appends
    // them after the concerns.
    QList<SafetySignal> shown = safety.concerns();
    if (!compact)
        shown += safety.reassuring();
    return shown;
}

QString SafetyEvidence::symbolName(ProjectSafety::Confidence confidence)
{
    switch (confidence) {
    case ProjectSafety::Confidence::certain:
        return QStringLiteral("checkmark.shield.fill");
    case ProjectSafety::Confidence::likely:
        return QStringLiteral("exclamationmark.shield.fill");
    case ProjectSafety::Confidence::unproven:
        return QStringLiteral("questionmark.circle.fill");
    case ProjectSafety::Confidence::risky:
        return QStringLiteral("xmark.shield.fill");
    }
    return QString();
}

DynamicColor SafetyEvidence::tint(ProjectSafety::Confidence confidence)
{
    switch (confidence) {
    case ProjectSafety::Confidence::certain:
        return Palette::accent;
    case ProjectSafety::Confidence::likely:
    // Likely and unproven share the warning tint and differ only in their symbol.
    case ProjectSafety::Confidence::unproven:
        return Palette::warn;
    case ProjectSafety::Confidence::risky:
        return Palette::danger;
    }
    // A value outside the listed confidences falls back to the warning tint, matching the fill
    // fallback below.
    return Palette::warn;
}

DynamicColor SafetyEvidence::fill(ProjectSafety::Confidence confidence)
{
    switch (confidence) {
    case ProjectSafety::Confidence::certain:
        return Palette::accentSoft;
    case ProjectSafety::Confidence::likely:
    case ProjectSafety::Confidence::unproven:
        return Palette::warnSoft;
    case ProjectSafety::Confidence::risky:
        return Palette::dangerSoft;
    }
    return Palette::warnSoft;
}

void SafetyEvidence::rebuild()
{
    clearLayout(m_stack);
    auto* headline = new QHBoxLayout();
    headline->setSpacing(8);
    headline->addWidget(new SymbolView(symbolName(m_safety.confidence), 13, tint(m_safety.confidence), QSize(14, 14),
                                       this),
                        0, Qt::AlignVCenter);
    auto* text = new StyledLabel(m_safety.headline(), Type::bodySmall, Palette::primary, this);
    text->setObjectName(QStringLiteral("safetyHeadline"));
    text->setWraps(true);
    headline->addWidget(text, 1, Qt::AlignVCenter);
    m_stack->addLayout(headline);

    const QList<SafetySignal> shown = shownSignals(m_safety, m_compact);
    // Nothing to list, so the box holds only the headline row.
    if (shown.isEmpty())
        return;
    auto* list = new QVBoxLayout();
    list->setSpacing(5);
    for (const SafetySignal& signal : shown)
        list->addWidget(new SafetySignalRow(signal, this));
    m_stack->addLayout(list);
}

void SafetyEvidence::draw(QPainter& painter, Appearance appearance)
{
    // The background covers the whole widget. The layout's 11-pixel padding keeps the children
    // inside the rounded edge.
    const QRectF box(rect());
    painter.fillPath(continuousRoundedRect(box, kRadius), fill(m_safety.confidence).resolved(appearance));
    // The border is the confidence tint at 35% opacity, stroked inside the box so it is not
    // clipped at the widget's edge.
    strokeInside(painter, box, kRadius, tint(m_safety.confidence).withOpacity(0.35).resolved(appearance));
}

} // namespace plenwick
