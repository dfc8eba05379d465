#pragma once
// The fixture of tests that look at the interface as a snapshot run in one language draws it:
// the languages, the locale of numbers and dates and the clock set as that run sets them, and
// put back afterwards. Header-only, for the interface's tests alone.

#include "AppClock.h"
#include "Demo/DemoReport.h"
#include "InterfaceStrings.h"
#include "LaunchOptions.h"
#include "PlenwickApp.h"
#include "Support/AppFixture.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/LanguageLocale.h"

#include <optional>

namespace plenwick::testkit {

class SnapshotLanguageFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        previousOverride = CoreStrings::overrideLanguage();
        previousInterface = InterfaceStrings::language();
        previousLocale = ByteFormat::overrideLocale();
        AppClock::set(AppClock::fixed(DemoReport::anchor()));
    }
    void TearDown() override
    {
        CoreStrings::setPreferredLanguages({});
        CoreStrings::setOverrideLanguage(previousOverride);
        InterfaceStrings::setLanguage(previousInterface);
        CoreStrings::setApplicationCatalogues(QString());
        ByteFormat::setOverrideLocale(previousLocale);
        AppClock::set({});
        AppFixture::TearDown();
    }

    // A model in `language` as a snapshot run in it has one: its language list first, then the
    // catalogues, then the sample scanned, numbers and dates in that language's locale.
    testkit::StagedModel& scannedIn(const QString& language)
    {
        ByteFormat::setOverrideLocale(localeOf(language));
        const LaunchOptions options =
            LaunchOptions::parse({QStringLiteral("plenwick"), QStringLiteral("--demo-data"),
                                  QStringLiteral("--snapshot"), QStringLiteral("unused"),
                                  QStringLiteral("-AppleLanguages"), QStringLiteral("(%1)").arg(language)},
                                 {});
        PlenwickApp::setStartLanguages(options, *preferences);
        PlenwickApp::applyLanguages(options, *preferences);
        AppModel::Services s = services();
        s.scanOperation = AppModel::demoScanOperation();
        testkit::StagedModel& model = makeModel(PlenwickApp::servicesFor(options, s));
        EXPECT_TRUE(await(model.startScan()));
        return model;
    }

private:
    std::optional<QString> previousOverride;
    std::optional<QString> previousInterface;
    std::optional<QLocale> previousLocale;
};

} // namespace plenwick::testkit
