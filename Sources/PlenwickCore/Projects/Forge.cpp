/*
 * Chooses how to publish by asking the runner's lookup whether "gh" is on a search path.
 */
#include "Projects/Forge.h"

namespace plenwick {

Forge detectForge(const ProcessRunner& runner)
{
    // Passing the runner's own path keeps detection in step with where it would search.
    return detectForge(runner.searchPath());
}

Forge detectForge(const QStringList& searchPath)
{
    return ProcessRunner::locate(QStringLiteral("gh"), searchPath) ? Forge::gitHubCLI : Forge::plainGit;
}

} // namespace plenwick
