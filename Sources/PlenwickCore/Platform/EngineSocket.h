#pragma once
// Which container engines a prune may be sent to: the socket the client's context named during
// the scan, when it is the user's own. Besides the places Plenwick knows by name (Docker
// Desktop's, a rootless engine's in the runtime folder, the system's daemon), an engine another
// tool started (colima, Rancher Desktop, Podman) is approved only when what the command would
// connect to, once every link on the way is followed, is a socket the user owns, lying in the
// home folder or the runtime folder ($XDG_RUNTIME_DIR, /run/user/<uid>), in folders nobody else
// may change. The scan tells such a finding apart before anything is selected, and the safety
// guard asks again right before the prune, so a socket replaced since by a link, a file or
// another account's socket is refused then.
// Plain functions over the file system as it is at the moment of asking; any thread.

#include "Model/SafetyVerdict.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace plenwick::EngineSocket {

// The sockets known by place, for the home folder `home`: Docker Desktop's two, a rootless
// engine's in /run/user/<uid>, and the system daemon's two.
QStringList knownPlaces(const QString& home, uid_t user);

// The folders an engine of the user's own may keep its socket in: `home`, "$XDG_RUNTIME_DIR"
// when it is an absolute path, and /run/user/<uid>.
QStringList ownFolders(const QString& home, uid_t user);

// Why a prune may not be held to the engine at `socket`; nothing when it may. The system
// daemon's sockets pass as they are; a known place where nothing is passes too (the command
// finds no engine there). Anything else there must resolve to a socket `user` owns, strictly
// inside one of ownFolders() as resolved, every folder from there down to it owned by `user`
// and closed to writes by others.
std::optional<SafetyVerdict> refusal(const QString& socket, const QString& home, uid_t user);

} // namespace plenwick::EngineSocket
