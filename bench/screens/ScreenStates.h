#pragma once
// The named states the screens program draws. Each screen's file in bench/screens/ registers
// its own states with one Registrar; the program draws every state, or the ones named on its
// command line, in both appearances. A state gets a fresh model over the sample report's home
// (nothing of the real machine is read), in its own language when it names one, and arranges it
// before its view is made:
//
//     static const ScreenStates::Registrar projects(QStringLiteral("projects"), [] {
//         return QList<ScreenState>{
//             {QStringLiteral("list"), 1044, std::nullopt,
//              [](ScreenStage& stage) { stage.publishSampleReport(); },
//              [](ScreenStage& stage) { return RootView::makeScreen(Route::projects, stage.model()); }},
//         };
//     });

#include "AppModel.h"
#include "Support/StagedModel.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace plenwick {

class InMemoryDefaultsStore;

// What a state is drawn over: a model of its own with in-memory preferences.
class ScreenStage {
public:
    // `adjust`: what the state puts in place of the stage's services before the model is made.
    explicit ScreenStage(const std::function<void(AppModel::Services&)>& adjust = {});
    ~ScreenStage();
    testkit::StagedModel& model() { return *m_model; }
    InMemoryDefaultsStore& defaults() { return *m_defaults; }
    // The sample report, published as a finished scan would publish it.
    void publishSampleReport();

private:
    std::shared_ptr<InMemoryDefaultsStore> m_defaults;
    std::unique_ptr<testkit::StagedModel> m_model;
};

struct ScreenState {
    QString name;
    int width = 0;             // 0: the view's own ideal width
    std::optional<int> height; // none: the height the view asks for at that width
    std::function<void(ScreenStage&)> arrange;
    std::function<QWidget*(ScreenStage&)> make;
    // Empty: the stage's own services.
    std::function<void(AppModel::Services&)> services = {};
    // The language the state is drawn in ("de", "pt-PT"); empty: the program's own choice.
    QString language = {};
    // The width worked out once the language is in place (a column's width depends on its
    // words); empty: `width`.
    std::function<int()> widthNow = {};
    // The width worked out over the arranged stage (how wide the window shows the screen);
    // empty: `widthNow`, or `width`.
    std::function<int(ScreenStage&)> widthIn = {};
    // Drawn as a still picture (every row shown, nothing scrolls), or as the live window shows it.
    bool snapshotting = true;
};

namespace ScreenStates {

struct Entry {
    QString screen;
    ScreenState state;
};

// Every registered state, screens in registration order.
QList<Entry> all();

struct Registrar {
    Registrar(const QString& screen, const std::function<QList<ScreenState>()>& states);
};

} // namespace ScreenStates
} // namespace plenwick
