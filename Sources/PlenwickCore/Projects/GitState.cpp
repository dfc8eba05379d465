/*
 * The shared evidence of a non-repository, and the one test of whether all local work has a remote
 * copy.
 */
#include "Projects/GitState.h"

namespace plenwick {

const GitState& GitState::notARepository()
{
    static const GitState state;
    return state;
}

bool GitState::isFullyBackedUp() const
{
    // Unread evidence, skipped filters or a missing remote or upstream fails it.
    return isRepository && inspectionComplete && untrackedFiles == 0 && localOnlyCommits == 0 && !remotes.isEmpty()
        && upstream.has_value() && unpushedCommits == 0 && modifiedFiles == 0 && !hasStashes && !skippedFilters;
}

} // namespace plenwick
