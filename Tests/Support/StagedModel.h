#pragma once
// The model with the state's setters within reach: a test or a bench puts the state where its
// case starts, as the model's roads would have left it, without running them. Tests and benches
// only; the program's screens ask the model through its intents, and its pictures pose the
// state through Snapshot::Stage.

#include "AppModel.h"

namespace plenwick::testkit {

class StagedModel : public AppModel {
public:
    using AppModel::AppModel;

    using AppState::installReport;
    using AppState::setAutomaticCleanHeldBack;
    using AppState::setAuxiliaryBusy;
    using AppState::setBackgroundBusy;
    using AppState::setCleanPhase;
    using AppState::setCleanStoppedForSettings;
    using AppState::setDuplicateRefreshRequest;
    using AppState::setFreeBytesBeforeClean;
    using AppState::setHistoryBusy;
    using AppState::setHistorySaveFailed;
    using AppState::setPendingCleanupFilter;
    using AppState::setPendingCleanupFocus;
    using AppState::setPhase;
    using AppState::setPreferencesSoundness;
    using AppState::setReport;
    using AppState::setRoute;
    using AppState::setScanCancellation;
    using AppState::setScanWasCancelled;
    using AppState::setScheduledRunFailed;
    using AppState::setSearchFocusRequest;
    using AppState::setSearchQuery;
    using AppState::setSelection;
    using AppState::setShowOnboarding;
    using AppState::takeReportSerial;
};

} // namespace plenwick::testkit
