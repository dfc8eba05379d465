#pragma once
// What a finding stands as wherever it is shown: its class, or held back, where it is safe or
// for review but the command that removes it will not run here (CleanupItem::isHeldBack is the
// one test of it). The badge, the size map's tiles, the overview's rows, the clean-up list and
// the inspector take their look and their words from here, so a finding reads the same on each
// and a reader hears on each what the eye sees. Pure functions of their arguments and the text
// settings; any thread.

#include "DesignSystem/Palette.h"
#include "Model/Classification.h"
#include "Model/CleanupItem.h"

#include <QString>

namespace plenwick {

enum class Standing { safe, review, protected_, heldBack };

namespace FindingStanding {

Standing of(Classification classification);
Standing of(const CleanupItem& item);

// The word of one finding's standing, as its badge shows it (before upper-casing) and a reader
// hears it: the class's name, or "held back".
QString word(Standing standing);

// Its look: the colour of its words, the fill behind them, and, for one held back, the dashed
// edge the size map draws it with.
DynamicColor textColour(Standing standing);
DynamicColor fill(Standing standing);
// The colour of what is held back: its dashed edge, its share of the composition and its bar.
DynamicColor heldBackColour();

// A finding as a reader is told of it in a row or a tile: "uv cache, 42.0 MB, held back".
QString accessibleName(const CleanupItem& item);

// What the hero and the tray panel say of what is held back: "217.1 KB is held back: Plenwick will
// not run the command that removes it here.", counted by the `commands` it waits for; empty
// when nothing is held back. True of every cause: a tool missing, one found where another
// account can change it, or a command that would act where Plenwick did not measure.
QString heldBackNote(quint64 heldBack, qsizetype commands);

} // namespace FindingStanding
} // namespace plenwick
