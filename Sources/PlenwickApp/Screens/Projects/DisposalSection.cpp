/*
 * Builds the "If you removed this folder" section from one Verdict: a heading, then a row with the
 * verdict symbol beside a column of headline and optional consequence, then the optional clone
 * command box and note beneath. Each optional part is added only when its field holds a value, so
 * an empty field leaves no blank widget.
 */
#include "Screens/Projects/DisposalSection.h"

#include "DesignSystem/SectionLabel.h"
#include "Screens/Projects/CommandBox.h"
#include "Screens/Projects/DetailParts.h"
#include "Support/TextMarker.h"

namespace plenwick {

using namespace DetailParts;

DisposalSection::DisposalSection(const ProjectsScreenLogic::Verdict& verdict, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("disposalSection"));
    QVBoxLayout* layout = column(this, kSpacing);
    layout->addWidget(new SectionLabel(PLENWICK_TEXT("If you removed this folder"), this));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSymbolSpacing);
    // Aligned to the top so the symbol stays beside the first line when the headline wraps onto
    // several.
    row->addWidget(lineSymbol(verdict.symbol, verdict.symbolColour, QStringLiteral("verdictSymbol"), this), 0,
                   Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(kLineSpacing);
    lines->addWidget(
        wrapped(verdict.headline, Type::bodySmall, verdict.headlineColour, QStringLiteral("verdictHeadline"), this));
    if (verdict.consequence)
        lines->addWidget(wrapped(*verdict.consequence, Type::bodySmall, Palette::secondary,
                                 QStringLiteral("verdictConsequence"), this, Type::Wrap::anywhere));
    // Stretch 1 gives the text column all the width the symbol leaves.
    row->addLayout(lines, 1);
    layout->addLayout(row);

    if (verdict.cloneCommand) {
        auto* box = new CommandBox(*verdict.cloneCommand, Palette::sunken, this);
        box->setObjectName(QStringLiteral("cloneCommand"));
        layout->addWidget(box);
    }
    if (verdict.note)
        layout->addWidget(wrapped(*verdict.note, Type::bodySmall, Palette::tertiary, QStringLiteral("disposalNote"),
                                  this, Type::Wrap::anywhere));
}

} // namespace plenwick
