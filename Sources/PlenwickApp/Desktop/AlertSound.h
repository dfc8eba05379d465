#pragma once
// The system's alert sound, for an action that has nothing to act on. Screens hold an
// AlertSound and tests put one of their own in its place. GUI thread only.

#include <memory>

namespace plenwick {

class AlertSound {
public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;

    // The program's own: the windowing system's bell.
    static std::shared_ptr<AlertSound> standard();
};

} // namespace plenwick
