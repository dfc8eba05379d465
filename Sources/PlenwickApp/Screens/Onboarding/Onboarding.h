#pragma once
// The first-run page, shown in a sheet 560 pixels wide while the model's `showOnboarding` holds:
// the mark and name, a greeting, the developer toolchains found on this machine (or the five it
// looks for first), a note while Full Disk Access is off with the way to its settings, "Scan My
// Mac" (also Return) and a line on privacy. It offers no cancel: finishing is the only way out.
// A reader meets it as a dialog named after the greeting that announces the sentence under it,
// with the keyboard on the scan button.
// Detection runs while the page is built and is a pure function of a module list and a context
// maker (SettingsLogic::detectToolchains). Full Disk Access is probed when the page is made and
// again whenever the application becomes active. GUI thread only.
//
// Children by objectName: "onboarding" (the page), "onboarding.toolchains" (its label
// "onboarding.toolchainsLabel" and chips "onboarding.chip.<moduleID>"), "onboarding.permissionNote",
// "onboarding.scan", "onboarding.openSystemSettings".

#include "Model/ModuleID.h"
#include "Scanner.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace plenwick {

class AccentButton;
class AppModel;

class Onboarding : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;

    // What the page works through; every empty member takes the program's own. The probe and
    // the desktop's handler of addresses are the model's services.
    struct Services {
        // None: Scanner::defaultModules().
        std::optional<Scanner::ModuleList> modules;
        // Empty: the model's home folder.
        QString home;
    };

    explicit Onboarding(AppModel& model, QWidget* parent = nullptr);
    Onboarding(AppModel& model, Services services, QWidget* parent = nullptr);

    // The finish: the onboarded preference, the sheet closed, and, a turn of the event loop
    // later, the first scan when the model may scan then.
    static void finish(AppModel& model);

    bool needsFullDiskAccess() const { return m_needsFullDiskAccess; }
    // The toolchains the page lists.
    QList<ModuleID> toolchains() const { return m_toolchains; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void probe();

    AppModel& m_model;
    Services m_services;
    bool m_needsFullDiskAccess = false;
    QList<ModuleID> m_toolchains;
    QWidget* m_note = nullptr;
    AccentButton* m_scan = nullptr;
    AccentButton* m_openSettings = nullptr;
};

} // namespace plenwick
