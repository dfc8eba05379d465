/*
 * Presence is any row's location existing, and the scan turns every row into findings under the
 * module's own group.
 */
#include "Modules/TableModule.h"

namespace plenwick {

bool TableModule::isPresent(const ScanContext& context) const
{
    return CacheSpec::anyExists(specs, context);
}

ModuleResult TableModule::scan(const ScanContext& context) const
{
    const bool installed = isPresent(context);
    return ModuleResult(id(), CacheSpec::items(specs, context, id()), {}, installed);
}

} // namespace plenwick
