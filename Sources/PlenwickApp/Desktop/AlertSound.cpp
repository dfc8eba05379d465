/*
 * Supplies the standard AlertSound, a Bell whose play() calls QApplication::beep().
 */
#include "Desktop/AlertSound.h"

#include <QApplication>

namespace plenwick {

namespace {

class Bell final : public AlertSound {
public:
    void play() override { QApplication::beep(); }
};

} // namespace

std::shared_ptr<AlertSound> AlertSound::standard()
{
    return std::make_shared<Bell>();
}

} // namespace plenwick
