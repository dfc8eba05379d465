#pragma once
// Stand-ins for the tools whose commands remove findings (npm, pnpm, uv, go, brew, docker), as
// shell scripts in a FakeTools folder. Each finds where to act the way the real tool does, in the
// real tool's order: its built-in default under $HOME, its configuration file (a "cache=" line in
// ~/.npmrc, "store-dir=" for pnpm, "cache-dir" in uv.toml unless --no-config, GOMODCACHE in the Go
// environment file unless GOENV=off, HOMEBREW_CACHE in brew.env over the environment, the current
// context in ~/.docker/config.json), its variables, and its command line; it answers the question
// that says where it would act, and its removal command empties that place. Docker, which has no
// place on disk, notes the engine each prune went to in $HOME/docker-engines.

#include "Cleaning/Cleaner.h"
#include "Support/TestKit.h"
#include "Tools/ProcessRunner.h"

#include <QString>

#include <optional>

namespace plenwick::testkit {

enum class StandIn {
    faithful,   // ranks its settings as the real tool does
    ignoresPin, // an old release: its configuration file wins over the pin Plenwick gives it
};

// Writes the stand-in `name` (one of the six) into `tools`; returns its path.
QString addStandIn(const FakeTools& tools, const QString& name, StandIn kind = StandIn::faithful);

// Writes a stand-in for docker's builder plugin, "docker-buildx", into `folder` (made first) for
// the real docker client to start; returns its path. It answers the client's question for its
// metadata; started for a command, it notes in $HOME/buildx-runs one line "builder=<what
// BUILDX_BUILDER says, "(none)" when it is not set> store=<BUILDX_CONFIG, likewise> host=<the
// --host it was given>" and prints
// what buildx prints after a prune, a table ending "Total:\t<size>", the size read from
// $HOME/buildx-total ("0B" without it).
QString addBuilderPlugin(const QString& folder);

// A runner over this machine's own tool folders (/usr/local/bin, /usr/bin, /bin), for a test
// that runs a tool installed here.
ProcessRunner installedTools();
// A cleaner's command runner that runs each removal command through `runner` as the cleaner's
// own does: without the variables no removal command inherits, with those of its pin.
Cleaner::CommandRunner removalCommands(const ProcessRunner& runner);
// The docker client installed on this machine (in /usr/local/bin or /usr/bin), where there is one.
std::optional<QString> installedDocker();
// Makes a context of the docker client `docker`, in its configuration under $HOME, for the engine
// at `socket`, and the current one, with `settings` (members of config.json, such as
// "\"aliases\": {…}") written beside it; false when the client refused.
bool chooseEngine(const QString& docker, const QString& socket, const QByteArray& settings = {});

} // namespace plenwick::testkit
