#pragma once
// Which container engines a prune may be sent to: the socket the client's context named during
// the scan, when it is the user's own. Besides the places Plenwick knows by name (Docker
// Desktop's, a rootless engine's in the runtime folder, the system's daemon), an engine another
// tool started (colima, Rancher Desktop, Podman) is approved only when what the command would
// connect to, once every link on the way is followed, is a socket the user owns, lying in the
// home folder or the runtime folder ($XDG_RUNTIME_DIR, /run/user/<uid>), in folders nobody else
// may change; and only when nobody else can change the way there either: every folder the lookup
// passes through, from "/" down, and every link it follows are held to the rule tools are held
// to (TrustedPath). The prune then connects to the socket as it was checked, every link already
// followed, so a link re-pointed afterwards no longer leads it anywhere. The scan tells such a
// finding apart before anything is selected, and the safety guard asks again right before the
// prune, so a socket replaced since by a link, a file or another account's socket is refused then.
// Plain functions over the file system as it is at the moment of asking; any thread.

#include "Model/SafetyVerdict.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

#include <sys/types.h>

namespace plenwick::EngineSocket {

// The sockets known by place, for the home folder `home`: Docker Desktop's two, a rootless
// engine's in /run/user/<uid>, and the system daemon's two.
QStringList knownPlaces(const QString& home, uid_t user);

// The folders an engine of the user's own may keep its socket in: `home`, "$XDG_RUNTIME_DIR"
// when it is an absolute path, and /run/user/<uid>.
QStringList ownFolders(const QString& home, uid_t user);

// What a prune held to the engine at `socket` connects to (the socket with every link followed),
// or why it may not be held there. The system daemon's sockets pass as they are; a known place
// where nothing is, and nobody but root or `user` could put anything, passes as it is too (the
// command finds no engine there). Anything else must resolve to a socket `user` owns, strictly
// inside one of ownFolders() as resolved, every folder from there down to it owned by `user` and
// closed to writes by others, and reached through folders and links nobody else may change.
std::variant<QString, SafetyVerdict> approve(const QString& socket, const QString& home, uid_t user);

// Why a prune may not be held to the engine at `socket`; nothing when approve() answers a socket.
std::optional<SafetyVerdict> refusal(const QString& socket, const QString& home, uid_t user);

} // namespace plenwick::EngineSocket
