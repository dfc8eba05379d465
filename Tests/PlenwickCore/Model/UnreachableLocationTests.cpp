/*
 * Checks each UnreachableLocation::Reason's raw value, label, default remedy and whether it marks
 * a deliberate skip, and that fromRaw accepts only exact raw values. It also checks that a
 * location looks up its remedy again when read, and that equality compares path, reason and
 * remedy. The case table also serves as the expected order of allCases.
 */
#include "Model/UnreachableLocation.h"

#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick {

using Reason = UnreachableLocation::Reason;

TEST(UnreachableLocationReason, RawValuesLabelsRemediesAndDeliberateness)
{
    struct Case {
        Reason reason;
        const char* raw;
        const char* label;
        const char* remedy;
        bool deliberate;
    };
    const Case cases[] = {
        // Linux has no Full Disk Access: the account's own rights decide what can be read.
        {Reason::permissionDenied, "permissionDenied", "could not read",
         "Check the folder's permissions so that your account can read it, then scan again.", false},
        {Reason::toolchainNotRunning, "toolchainNotRunning", "tool not running", "Start the tool and scan again.",
         false},
        {Reason::missing, "missing", "no longer there",
         "It was there when the scan started and is gone now. Scan again.", false},
        {Reason::differentVolume, "differentVolume", "on another volume",
         "Plenwick measures one volume at a time, so this was left alone deliberately. Nothing here is counted or "
         "cleaned.",
         true},
        {Reason::searchDepth, "searchDepth", "beyond the search depth",
         "Project discovery stops at a fixed depth. Add this folder as a project root in Settings to include it.",
         true},
    };
    // Built in table order, so the table must list reasons in the same order allCases returns
    // them.
    QList<Reason> expectedOrder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        expectedOrder.append(c.reason);
        EXPECT_EQ(rawValue(c.reason), QString::fromUtf8(c.raw));
        EXPECT_EQ(fromRaw<Reason>(QString::fromUtf8(c.raw)), c.reason);
        EXPECT_EQ(label(c.reason), QString::fromUtf8(c.label));
        EXPECT_EQ(defaultRemedy(c.reason), QString::fromUtf8(c.remedy));
        // Only differentVolume and searchDepth are deliberate.
        EXPECT_EQ(isDeliberate(c.reason), c.deliberate);
    }
    EXPECT_EQ(allCases<Reason>(), expectedOrder);
}

TEST(UnreachableLocationReason, AcceptsOnlyExactRawValues)
{
    // Wrong case, the empty string and a label are all rejected.
    for (const char* text : {"SearchDepth", "searchdepth", "", "could not read"})
        EXPECT_EQ(fromRaw<Reason>(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(UnreachableLocation, RemedyIsLookedUpAgainWhenRead)
{
    // The stored remedy is the reason's English default text.
    const UnreachableLocation location(QStringLiteral("/var/lib/docker"), Reason::toolchainNotRunning,
                                       QStringLiteral("Start the tool and scan again."));
    // Under another language the stored text is unchanged. remedy() looks it up again each time it
    // is read, and under this override it returns the same text.
    testkit::LanguageOverride language(QStringLiteral("x-test"));
    EXPECT_EQ(location.storedRemedy, QStringLiteral("Start the tool and scan again."));
    EXPECT_EQ(location.remedy(), QStringLiteral("Start the tool and scan again."));
    // A remedy that is no key (already translated, or the builder's own words) comes back unchanged.
    const UnreachableLocation own(QStringLiteral("/x"), Reason::missing, QStringLiteral("Starten Sie das Werkzeug."));
    EXPECT_EQ(own.remedy(), QStringLiteral("Starten Sie das Werkzeug."));
}

TEST(UnreachableLocation, EqualityComparesPathReasonAndRemedy)
{
    // Changing any one of path, reason or remedy makes two locations unequal.
    const UnreachableLocation a(QStringLiteral("/a"), Reason::missing, QStringLiteral("r"));
    EXPECT_EQ(a, UnreachableLocation(QStringLiteral("/a"), Reason::missing, QStringLiteral("r")));
    EXPECT_NE(a, UnreachableLocation(QStringLiteral("/b"), Reason::missing, QStringLiteral("r")));
    EXPECT_NE(a, UnreachableLocation(QStringLiteral("/a"), Reason::searchDepth, QStringLiteral("r")));
    EXPECT_NE(a, UnreachableLocation(QStringLiteral("/a"), Reason::missing, QStringLiteral("s")));
}

} // namespace plenwick
