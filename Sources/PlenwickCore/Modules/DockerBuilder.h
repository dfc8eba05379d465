#pragma once
// Whether the build cache's prune ("docker builder prune -af", held by --host to the engine the
// scan measured) reaches that engine's own builder. The docker client hands "builder" commands to
// a builder plugin where one is installed, passing the host on; the plugin prunes the builder
// named by BUILDX_BUILDER, which the prune sets to "default": the builder of the engine at --host.
// What could still send it elsewhere lies in files the client and the plugin read, and this
// reads them as the client does:
// - which plugin: "docker-buildx", or "docker-<name>" where config.json's "aliases" names another
//   for "builder"; the first one met in the folders config.json adds ("cliPluginsExtraDirs"),
//   the configuration folder's "cli-plugins" and the system's plugin folders, in that order;
// - which builder it takes for "default": one of its own store's ("buildx/instances/default"),
//   else the first context of that name, and the client lists the contexts of its store
//   ("contexts/meta", any depth) before its built-in one.
// Names are taken as the client takes them: the configuration folder and every added folder
// cleaned by their text (a ".." after a link goes back by the name, not by where the link led),
// a lone surrogate escape read as U+FFFD; a key the client matches regardless of case is read in
// its own spelling only, and refused in any other.
// So the prune runs only while every one of those places is one nobody but root or the user can
// change (TrustedPath), each of those files reads as the client reads it, and, where a plugin will run,
// neither store holds a builder or context of its own named "default"; otherwise it is refused
// with a note that names the place.
// The client is not asked instead: listing its plugins starts every plugin it finds, in every
// folder, to ask for its description, so the question would itself run another account's
// program as the user.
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
// ".docker", cleaned by its text as the client cleans it; nothing when the environment names it
// in a way that cannot be told (a relative path).
std::optional<QString> configFolder();

// Why the build cache's prune cannot be held to the default builder of the engine at --host, as
// the environment and the file system stand now for `user`; nothing when it can. `pluginFolders`
// stands for systemPluginFolders() (tests name folders of their own).
std::optional<SafetyVerdict> refusal(uid_t user, const QStringList& pluginFolders = systemPluginFolders());

} // namespace plenwick::DockerBuilder
