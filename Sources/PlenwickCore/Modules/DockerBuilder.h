#pragma once
// Whether the build cache's prune ("docker builder prune -af", held by --host to the engine the
// scan measured) reaches that engine's own builder. The docker client hands "builder" commands to
// its builder plugin (buildx) where one is installed, passing the host on; the plugin prunes the
// builder named by BUILDX_BUILDER, which the prune sets to "default": the builder of the engine
// at --host. What could still send it elsewhere lies in files the client and the plugin read: the
// plugin the client starts is the first "docker-buildx" in the folders its configuration adds
// ("cliPluginsExtraDirs" of config.json), its configuration folder's "cli-plugins" and the
// system's plugin folders, in that order; and the plugin looks a builder up by name in its own
// store ("buildx/instances" beside config.json) before it takes the engine's. So the prune runs
// only while every one of those places is one nobody but root or the user can change
// (TrustedPath), and the store holds no builder of its own named "default"; otherwise it is
// refused with a note that names the place.
// Plain functions over the environment and the file system as they are at the moment of asking;
// any thread.

#include "Model/SafetyVerdict.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace plenwick::DockerBuilder {

// The system's folders the client looks for plugins in, after its own configuration folder's.
QStringList systemPluginFolders();

// The folder the client reads its configuration from: "$DOCKER_CONFIG", else the home folder's
// ".docker"; nothing when the environment names it in a way that cannot be told (a relative
// path).
std::optional<QString> configFolder();

// Why the build cache's prune cannot be held to the default builder of the engine at --host, as
// the environment and the file system stand now for `user`; nothing when it can. `pluginFolders`
// stands for systemPluginFolders() (tests name folders of their own).
std::optional<SafetyVerdict> refusal(uid_t user, const QStringList& pluginFolders = systemPluginFolders());

} // namespace plenwick::DockerBuilder
