/*
 * Turns rows of a toolchain module's location table into findings. `item` asks the context for
 * every place the row's relative path names, measures them together, and wraps the measurement
 * with the row's sentences, the shared facts and a removal strategy chosen by whether the row has
 * a command. `items` and `anyExists` run each row of a table in order, giving the table modules
 * their scan and presence test. `detail`, `facts` and `identifier` are the pieces those modules'
 * hand-built findings also reuse.
 */
#include "Modules/CacheSpec.h"

#include "Modules/ScanContext.h"
#include "Support/ByteFormat.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"
#include "Sizing/PathIdentities.h"

namespace plenwick {

const QString& CacheSpec::commonCacheSentence()
{
    // A function-local static is built once, on the first call, and the language makes that first
    // build thread-safe; callers get a reference, so the text is not rebuilt for each row.
    static const QString sentence =
        PLENWICK_TEXT("Nothing here is the only copy of anything. It is a cache, and the tool fills it again the next "
                      "time it needs what was in it.");
    return sentence;
}

std::optional<CleanupItem> CacheSpec::item(const ScanContext& context, ModuleID module) const
{
    QStringList places = context.places(relativePath);
    if (places.isEmpty())
        return std::nullopt;
    // A command row keeps only the first place, so the measurement and the path below both stand
    // for that one folder. If two places exist, a deleting row measures and removes both, while a
    // command row measures one.
    if (command)
        places = places.mid(0, 1);
    const QString path = places.first();
    const std::optional<DirectoryMeasurement> measurement = context.measureAll(places);
    // A row whose places hold zero allocated bytes gives no finding, just as one that cannot be
    // measured does.
    if (!measurement || measurement->allocatedBytes == 0)
        return std::nullopt;

    const Explanation explanation(whatItIs, whatHappensNext, whySuggested, regeneratedBy, facts(*measurement, context));
    // A command empties the folder through the tool itself, so the folder is only named as what
    // it clears and where the command is held to act; nothing is deleted by path and no identity
    // is taken.
    if (command) {
        // The strategy runs the row's executable with its arguments. The folder is passed only as
        // the place the finding names, and `actsOn` records it.
        CleanupItem item(identifier(module, key), module, title, detail(path), *measurement, classification,
                         explanation, RemovalStrategy::runCommand(command->executable, command->arguments),
                         std::nullopt, path);
        item.actsOn = path;
        return item;
    }
    // Only deleting findings pass through `withPathIdentities`; the strategy lists every place
    // found, in the order the context returned them.
    return withPathIdentities(CleanupItem(identifier(module, key), module, title, detail(path), *measurement,
                                          classification, explanation, RemovalStrategy::deletePaths(places)));
}

bool CacheSpec::anyExists(const QList<CacheSpec>& specs, const ScanContext& context)
{
    for (const CacheSpec& spec : specs) {
        if (!context.places(spec.relativePath).isEmpty())
            return true;
    }
    return false;
}

QList<CleanupItem> CacheSpec::items(const QList<CacheSpec>& specs, const ScanContext& context, ModuleID module)
{
    QList<CleanupItem> found;
    for (const CacheSpec& spec : specs) {
        if (std::optional<CleanupItem> item = spec.item(context, module))
            found.append(std::move(*item));
    }
    return found;
}

QString CacheSpec::detail(const QString& location)
{
    return HomePath::display(location);
}

QList<Fact> CacheSpec::facts(const DirectoryMeasurement& measurement, const ScanContext& context)
{
    return {
        Fact(PLENWICK_TEXT("Last modified"), context.relativeAge(measurement.newestModified)),
        Fact(PLENWICK_TEXT("Files"), ByteFormat::count(measurement.fileCount)),
    };
}

QString CacheSpec::identifier(ModuleID module, const QString& key)
{
    return rawValue(module) + u'.' + key;
}

} // namespace plenwick
