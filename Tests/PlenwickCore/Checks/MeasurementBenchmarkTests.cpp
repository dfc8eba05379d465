/*
 * Tests the measurement benchmark. run builds its fixtures under TMPDIR, measures each one
 * serially and in parallel, compares the counts with du and removes the fixtures, returning one
 * result per fixture in a fixed order. volumeBoundary measures a root that holds a mount and
 * passes only when nothing counted crosses into the mount. It throws an Error with EINVAL for any
 * pair that is not a root with a mount on another device below it. A result encodes to a JSON
 * record and decodes back, and decoding rejects a record with a missing or mistyped field.
 */
#include "Checks/MeasurementBenchmark.h"

#include "Cleaning/SafetyGuard.h"

#include "Support/TestKit.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

namespace plenwick {
namespace {

using testkit::TempHome;
using testkit::TmpfsMount;

// TMPDIR points into a temporary home for the run, so the last check can see that every fixture
// was removed.
TEST(MeasurementBenchmark, FixturesAgreeWithDuAndAreRemovedAfterwards)
{
    TempHome temp;
    QList<MeasurementBenchmark::Result> results;
    {
        // The block limits the TMPDIR setting to the run; everything after it only reads the
        // results.
        const testkit::VariableScope temporaryFolder("TMPDIR", QFile::encodeName(temp.path()));
        results = MeasurementBenchmark::run();
    }
    QStringList names;
    for (const auto& r : results)
        names.append(r.fixture);
    EXPECT_EQ(names,
              QStringList({QStringLiteral("pnpm-links"), QStringLiteral("sparse"), QStringLiteral("symlinks"),
                           QStringLiteral("wide-tree"), QStringLiteral("inaccessible-directory")}));
    // The first four fixtures must agree with du, and their serial and parallel counts must match.
    for (const auto& r : results.mid(0, 4)) {
        SCOPED_TRACE(r.fixture.toStdString());
        EXPECT_TRUE(r.passed);
        EXPECT_EQ(r.serialBytes, r.parallelBytes);
        ASSERT_TRUE(r.duBytes.has_value());
    }
    // The blob and its 12 links count once; the sparse image only by its one stretch of data.
    EXPECT_LT(results[0].serialBytes, 131'072u + 64 * 1024);
    // Under 64 KiB: the sparse image's holes add nothing.
    EXPECT_LT(results[1].serialBytes, 64u * 1024);
    // The symlinks fixture stays under the same 64 KiB.
    EXPECT_LT(results[2].serialBytes, 64u * 1024);
    // Root reads a folder without permissions, so du succeeds there and the fixture cannot pass.
    const auto& inaccessible = results[4];
    // du gives no figure for a folder it cannot read.
    EXPECT_FALSE(inaccessible.duBytes.has_value());
    // Run as root, du reads the folder anyway, so the expectation follows the effective user id.
    EXPECT_EQ(inaccessible.passed, ::geteuid() != 0);
    // Hidden entries are listed too, so any fixture left behind fails here.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// TMPDIR names a regular file, so the fixture folder cannot be made inside it and run throws
// instead of returning results.
TEST(MeasurementBenchmark, FailsWhenTheFixtureFolderCannotBeMade)
{
    TempHome temp;
    const QString blocked = temp.write(QStringLiteral("not-a-folder"), "x");
    const testkit::VariableScope temporaryFolder("TMPDIR", QFile::encodeName(blocked));
    EXPECT_THROW(MeasurementBenchmark::run(), MeasurementBenchmark::Error);
}

// A tmpfs mounted below the root holds a 50000-byte file. Where no mount can be made, the test is
// skipped with the mount's reason.
TEST(MeasurementBenchmark, VolumeBoundaryStopsAtTheMount)
{
    TempHome home;
    const QString root = home.dir(QStringLiteral("root"));
    TmpfsMount mount(home.abs(QStringLiteral("root/volume")));
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    home.file(QStringLiteral("root/volume/inside"), 50000);

    // A guard over the temporary home, handed in explicitly; the call below without one must pass
    // as well.
    const SafetyGuard guard(home.path());
    const auto result = MeasurementBenchmark::volumeBoundary(root, mount.path(), guard);
    EXPECT_EQ(result.fixture, QStringLiteral("mounted-volume-boundary"));
    EXPECT_TRUE(result.passed);
    EXPECT_EQ(result.serialBytes, result.parallelBytes);
    EXPECT_FALSE(result.duBytes.has_value());
    // The guard of the running user's home refuses it too (another volume, or a mount inside).
    EXPECT_TRUE(MeasurementBenchmark::volumeBoundary(root, mount.path()).passed);

    // A file beside the mount is counted, so the boundary check no longer holds.
    home.file(QStringLiteral("root/beside"), 10);
    EXPECT_FALSE(MeasurementBenchmark::volumeBoundary(root, mount.path(), guard).passed);
}

// Each pair must be refused with an Error carrying EINVAL; a call that returns instead counts as a
// failure.
TEST(MeasurementBenchmark, VolumeBoundaryRefusesPathsThatAreNotARootAndAMountBelowIt)
{
    TempHome home;
    const QString root = home.dir(QStringLiteral("root"));
    const QString sameDevice = home.dir(QStringLiteral("root/plain"));
    const QString elsewhere = home.dir(QStringLiteral("elsewhere"));
    const struct {
        QString root;
        QString mount;
    } cases[] = {
        {root, sameDevice},                                // same device
        {root, home.abs(QStringLiteral("root/missing"))},  // mount missing
        {home.abs(QStringLiteral("missing")), sameDevice}, // root missing
        {root, QStringLiteral("/proc")},                   // other device, not below root
        {root + QStringLiteral("/pl"), sameDevice},        // a prefix that is not a folder above
        {elsewhere, QStringLiteral("/proc/self")},
    };
    // The last pair is a root elsewhere in the home with a mount on another device outside it.
    for (const auto& c : cases) {
        SCOPED_TRACE((c.root + QStringLiteral(" and ") + c.mount).toStdString());
        try {
            MeasurementBenchmark::volumeBoundary(c.root, c.mount);
            ADD_FAILURE() << "no error";
        } catch (const MeasurementBenchmark::Error& error) {
            EXPECT_EQ(error.code(), EINVAL);
        }
    }
}

// QJsonObject lists its keys sorted, so the expected list is alphabetical.
TEST(MeasurementBenchmark, ResultEncodesWithTheRecordKeys)
{
    MeasurementBenchmark::Result result{QStringLiteral("sparse"), 8192, 8192, 8192, true};
    const QJsonObject json = result.toJson();
    EXPECT_EQ(json.keys(),
              QStringList({QStringLiteral("duBytes"), QStringLiteral("fixture"), QStringLiteral("parallelBytes"),
                           QStringLiteral("passed"), QStringLiteral("serialBytes")}));
    EXPECT_EQ(MeasurementBenchmark::Result::fromJson(json), result);

    // Without du's figure the key is left out, and the record still decodes to the same result.
    result.duBytes.reset();
    EXPECT_FALSE(result.toJson().contains(QStringLiteral("duBytes")));
    EXPECT_EQ(MeasurementBenchmark::Result::fromJson(result.toJson()), result);

    // Every key except duBytes is required: dropping any one of them makes decoding fail.
    for (const char* key : {"fixture", "serialBytes", "parallelBytes", "passed"}) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(MeasurementBenchmark::Result::fromJson(missing).has_value()) << key;
    }
    QJsonObject wrong = json;
    // A negative byte count is rejected.
    wrong.insert(QStringLiteral("serialBytes"), -1);
    EXPECT_FALSE(MeasurementBenchmark::Result::fromJson(wrong).has_value());
    wrong = json;
    // A number written as a string is rejected as well.
    wrong.insert(QStringLiteral("duBytes"), QStringLiteral("8192"));
    EXPECT_FALSE(MeasurementBenchmark::Result::fromJson(wrong).has_value());
}

} // namespace
} // namespace plenwick
