#pragma once
// The gate every command of a recovery step passes before the program runs it. It approves
// exactly two command shapes, composed for one project folder inside the home folder: creating
// a private repository with the forge's tool, and pushing every branch to a named remote with
// git (setting each branch's upstream). Everything else is refused with a reason. Pure
// functions (apart from the path standardisation); any thread.

#include <QString>

#include "Model/SafetyVerdict.h"
#include "Projects/RecoveryCommand.h"

namespace plenwick::RecoveryGuard {

// May `command` run for the project folder `projectPath`, under the home folder `home`?
SafetyVerdict verdict(const RecoveryCommand& command, const QString& projectPath, const QString& home);

// 1 to 100 characters, the first a letter or a number, every one a letter, a number, ".", "_"
// or "-" (letters and numbers of any script). Used for repository and remote names.
bool isSafeName(const QString& name);

// `path` with a leading "~" expanded to `home`, repeated separators and "." components
// collapsed and ".." resolved.
QString standardized(const QString& path, const QString& home);

} // namespace plenwick::RecoveryGuard
