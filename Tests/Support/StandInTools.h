#pragma once
// Stand-ins for the tools whose commands remove findings (npm, pnpm, uv, go, brew, docker), as
// shell scripts in a FakeTools folder. Each finds where to act the way the real tool does, in the
// real tool's order: its built-in default under $HOME, its configuration file (a "cache=" line in
// ~/.npmrc, "store-dir=" for pnpm, "cache-dir" in uv.toml unless --no-config, GOMODCACHE in the Go
// environment file unless GOENV=off, HOMEBREW_CACHE in brew.env over the environment, the current
// context in ~/.docker/config.json), its variables, and its command line; it answers the question
// that says where it would act, and its removal command empties that place. Docker, which has no
// place on disk, notes the engine each prune went to in $HOME/docker-engines.

#include "Support/TestKit.h"

#include <QString>

namespace plenwick::testkit {

enum class StandIn {
    faithful,   // ranks its settings as the real tool does
    ignoresPin, // an old release: its configuration file wins over the pin Plenwick gives it
};

// Writes the stand-in `name` (one of the six) into `tools`; returns its path.
QString addStandIn(const FakeTools& tools, const QString& name, StandIn kind = StandIn::faithful);

} // namespace plenwick::testkit
