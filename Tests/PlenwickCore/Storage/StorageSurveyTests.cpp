/*
 * Exercises StorageSurvey's two steps. compose turns a disk's total and free bytes, plus
 * developer, application and document figures, into five ordered categories. measureNonDeveloper
 * walks a home folder and a system applications folder to produce the application and document
 * figures. The "other" category is what remains of the used space, clamped at zero, and documents
 * become unmeasured when the access probes fail. The fixture points the survey at a temporary
 * tree, so measurements see only the files a test writes.
 */
#include "Storage/StorageSurvey.h"

#include "Support/TestKit.h"

#include <gtest/gtest.h>
#include <limits>
#include <tuple>

namespace plenwick {
namespace {

using Kind = StorageCategory::Kind;

TEST(StorageSurvey, ComposesFiveCategoriesWithoutDocumentsWhenAccessIsMissing)
{
    const DiskInfo disk{QStringLiteral("Data"), 1000, 300};
    // Used space is 1000 − 300 = 700; taking away developer 200 and applications 100 leaves 400
    // for other, with documents shown as 0 because they were not measured.
    const QList<StorageCategory> categories = StorageSurvey::compose(disk, 200, {100, std::nullopt});
    EXPECT_EQ(categories,
              QList<StorageCategory>({
                  StorageCategory(Kind::developer, 200, true),
                  StorageCategory(Kind::applications, 100, true),
                  StorageCategory(Kind::documents, 0, false, QStringLiteral("Needs Full Disk Access to measure")),
                  StorageCategory(Kind::other, 400, false),
                  StorageCategory(Kind::free, 300, true),
              }));
}

TEST(StorageSurvey, EverythingElseIsNeverNegative)
{
    const DiskInfo disk{QStringLiteral("Data"), 1000, 300};
    // 600 + 100 + 50 = 750 exceeds the 700 used bytes, so other is clamped to 0.
    const QList<StorageCategory> categories = StorageSurvey::compose(disk, 600, {100, 50});
    EXPECT_EQ(categories[2], StorageCategory(Kind::documents, 50, true));
    EXPECT_EQ(categories[3], StorageCategory(Kind::other, 0, false));
}

TEST(StorageSurvey, AbsurdFiguresSaturateInsteadOfWrapping)
{
    // Each sum of these would wrap round past 2^64 to a small figure.
    const quint64 huge = std::numeric_limits<quint64>::max() - 100;
    const DiskInfo disk{QStringLiteral("Data"), 1000, 300};
    for (const auto& [developer, applications, documents] :
         {std::tuple<quint64, quint64, quint64>{huge, 50, 0}, {50, huge, 0}, {50, 50, huge}}) {
        const QList<StorageCategory> categories = StorageSurvey::compose(disk, developer, {applications, documents});
        // Index 3 is the other category; each huge figure on its own already exceeds used space,
        // so the only correct result is 0.
        EXPECT_EQ(categories[3], StorageCategory(Kind::other, 0, false));
    }
}

class StorageSurveyMeasure : public ::testing::Test {
protected:
    testkit::TempHome root;
    QString home = root.dir("home");
    StorageSurvey survey = [this] {
        StorageSurvey s;
        // Redirecting the system applications folder keeps the test from measuring the real
        // machine's applications.
        s.systemApplicationsFolder = root.dir("Applications");
        return s;
    }();
};

TEST_F(StorageSurveyMeasure, MeasuresApplicationsAndDocumentsCountingALinkOnce)
{
    root.file("Applications/Tool.app/binary", 64 * 1024);
    root.hardlink("Applications/Tool.app/binary", "home/Applications/binary-link");
    root.file("home/Documents/a.bin", 32 * 1024);
    root.file("home/Downloads/b.bin", 32 * 1024);
    const StorageSurvey::NonDeveloperBytes figures = survey.measureNonDeveloper(home);
    // The link under home/Applications shares the 64 KiB binary, so the figure must fall between
    // one and two copies: the file is counted once.
    EXPECT_GE(figures.applications, 64U * 1024);
    EXPECT_LT(figures.applications, 2U * 64 * 1024);
    ASSERT_TRUE(figures.documents.has_value());
    // Documents and Downloads each hold 32 KiB, and both count toward documents.
    EXPECT_GE(*figures.documents, 64U * 1024);
}

TEST_F(StorageSurveyMeasure, WithoutAccessDocumentsAreNotMeasured)
{
    root.file("home/Documents/a.bin", 32 * 1024);
    root.file("home/Library/Mail", 1); // a probe that exists and cannot be listed
    survey.fullDiskAccess = FullDiskAccess([this] {
        return QList<FullDiskAccess::Probe>{{FullDiskAccess::Probe::Kind::directory, root.abs("home/Library/Mail")}};
    });
    const StorageSurvey::NonDeveloperBytes figures = survey.measureNonDeveloper(home);
    EXPECT_EQ(figures.documents, std::nullopt);
}

} // namespace
} // namespace plenwick
