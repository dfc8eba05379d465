/*
 * Turns protected rows into findings that are measured and shown but delete nothing. item builds
 * one finding from a row, and items collects the findings of every row that yields one. anyExists
 * answers the presence question without measuring anything.
 */
#include "Modules/ProtectedSpec.h"

#include "Modules/CacheSpec.h"
#include "Modules/ScanContext.h"
#include "Support/TextMarker.h"

namespace plenwick {

const QString& ProtectedSpec::nothingRemovedSentence()
{
    static const QString sentence = PLENWICK_TEXT("Nothing is removed by Plenwick.");
    return sentence;
}

std::optional<CleanupItem> ProtectedSpec::item(const ScanContext& context, ModuleID module,
                                               Presentation presentation) const
{
    // With no place there is no finding. With places, the first one is shown and all of them are
    // measured together.
    const QStringList places = context.places(path);
    if (places.isEmpty())
        return std::nullopt;
    const QString location = places.first();
    const std::optional<DirectoryMeasurement> measurement = context.measureAll(places);
    if (!measurement)
        return std::nullopt;

    // Only likeCache drops a location of 0 allocated bytes; bare keeps it, even at 0.
    const bool likeCache = presentation == Presentation::likeCache;
    if (likeCache && measurement->allocatedBytes == 0)
        return std::nullopt;

    // The second sentence is always the fixed nothing-removed text, and facts are added only in
    // likeCache mode.
    const Explanation explanation(reason, nothingRemovedSentence(), std::nullopt, std::nullopt,
                                  likeCache ? CacheSpec::facts(*measurement, context) : QList<Fact>{});
    // An empty deletion list: the guard refuses it, and the cleaner has nothing it could touch.
    // The place reads from the home folder, as every other row's does.
    return CleanupItem(CacheSpec::identifier(module, key), module, title, CacheSpec::detail(location), *measurement,
                       Classification::protected_, explanation, RemovalStrategy::deletePaths({}));
}

// Stops at the first row with any place; nothing is measured.
bool ProtectedSpec::anyExists(const QList<ProtectedSpec>& specs, const ScanContext& context)
{
    for (const ProtectedSpec& spec : specs) {
        if (!context.places(spec.path).isEmpty())
            return true;
    }
    return false;
}

// Rows whose item gives nothing are skipped, and the order of the table is kept.
QList<CleanupItem> ProtectedSpec::items(const QList<ProtectedSpec>& specs, const ScanContext& context, ModuleID module,
                                        Presentation presentation)
{
    QList<CleanupItem> found;
    for (const ProtectedSpec& spec : specs) {
        if (std::optional<CleanupItem> item = spec.item(context, module, presentation))
            found.append(std::move(*item));
    }
    return found;
}

} // namespace plenwick
