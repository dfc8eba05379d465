#pragma once
// Whether the forge's command-line tool ("gh") is on this machine, which decides how a project
// without a remote is published. The projects screen detects it once and keeps the answer. The
// tool is looked for exactly where the tool runner that would start it looks, so the answer
// never promises a tool the runner cannot find. Stateless; any thread.

#include <QStringList>

#include "Tools/ProcessRunner.h"

namespace plenwick {

enum class Forge {
    gitHubCLI, // "gh" is on the runner's search path
    plainGit,  // it is not
};

// `gitHubCLI` when `runner` would find an executable "gh", else `plainGit`. Runs nothing.
Forge detectForge(const ProcessRunner& runner = ProcessRunner());
// The same for an explicit search path (folders in order).
Forge detectForge(const QStringList& searchPath);

} // namespace plenwick
