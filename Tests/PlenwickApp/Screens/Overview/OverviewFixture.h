#pragma once
// The overview's tests' ground: the application fixture with the overview shown over a report at
// a width, dropped before the model.

#include "Screens/Overview/OverviewView.h"
#include "Support/AppFixture.h"

#include <QCoreApplication>
#include <memory>

namespace plenwick::testkit {

class OverviewFixture : public AppFixture {
protected:
    void TearDown() override
    {
        view.reset();
        AppFixture::TearDown();
    }

    OverviewView& show(const ScanReport& report, int width = 1044)
    {
        testkit::StagedModel& m = makeModel();
        m.setReport(report);
        view = std::make_unique<OverviewView>(m);
        view->resize(width, 2400);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }

    std::unique_ptr<OverviewView> view;
};

} // namespace plenwick::testkit
