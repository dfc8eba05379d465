/*
 * Maps classifications and cleanup items to a Standing, and each Standing to its word, its colours
 * and its spoken text. of(item) tests held back before the class, so held back outranks safe and
 * review. Each switch names all four standings or all three classes, and has a return after it for
 * a value outside the enum.
 */
#include "DesignSystem/FindingStanding.h"

#include "InterfaceText.h"
#include "Support/ByteFormat.h"

#include <algorithm>

namespace plenwick::FindingStanding {

Standing of(Classification classification)
{
    switch (classification) {
    case Classification::safe:
        return Standing::safe;
    case Classification::review:
        return Standing::review;
    case Classification::protected_:
        return Standing::protected_;
    }
    // A value outside the enum reads as protected.
    return Standing::protected_;
}

Standing of(const CleanupItem& item)
{
    // Held back wins over the item's class. Only when it is not held back does the classification
    // decide.
    return item.isHeldBack() ? Standing::heldBack : of(item.classification);
}

QString word(Standing standing)
{
    switch (standing) {
    case Standing::safe:
        return displayName(Classification::safe);
    case Standing::review:
        return displayName(Classification::review);
    case Standing::protected_:
        return displayName(Classification::protected_);
    case Standing::heldBack:
        // A key of its own: the legend's "held back" follows an amount, which several languages
        // give in the plural, and here it stands for one finding.
        return engineText(QStringLiteral("finding.heldBack"));
    }
    return {};
}

DynamicColor textColour(Standing standing)
{
    switch (standing) {
    case Standing::safe:
        return Palette::classificationText(Classification::safe);
    case Standing::review:
        return Palette::classificationText(Classification::review);
    case Standing::protected_:
        return Palette::classificationText(Classification::protected_);
    case Standing::heldBack:
        // Held back keeps the secondary colour for its word. Its dashed edge takes heldBackColour
        // instead.
        return Palette::secondary;
    }
    return Palette::secondary;
}

DynamicColor fill(Standing standing)
{
    switch (standing) {
    case Standing::safe:
        return Palette::accentSoft;
    case Standing::review:
        return Palette::warnSoft;
    case Standing::protected_:
        return Palette::hover;
    case Standing::heldBack:
        return Palette::sunken;
    }
    return Palette::hover;
}

DynamicColor heldBackColour()
{
    return Palette::tertiary;
}

QString accessibleName(const CleanupItem& item)
{
    // Joins the title, the short byte size and the standing word, so a reader hears the same word
    // that the badge shows.
    return text(QStringLiteral("%@, %@, %@"), {item.title(), ByteFormat::short_(item.bytes()), word(of(item))});
}

QString heldBackNote(quint64 heldBack, qsizetype commands)
{
    // Nothing held back gives an empty string, which callers can take as the sign to show no note.
    if (heldBack == 0)
        return {};
    // The count is raised to at least 1, so an amount held back with no commands counted is worded
    // as for one command.
    return text(QStringLiteral("%@ is held back: Plenwick will not run the command that removes it here."),
                std::max<qsizetype>(commands, 1), {ByteFormat::short_(heldBack)});
}

} // namespace plenwick::FindingStanding
