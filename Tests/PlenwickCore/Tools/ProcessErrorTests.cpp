#include "Tools/ProcessError.h"

#include <gtest/gtest.h>

namespace plenwick {

struct DescriptionCase {
    ProcessError error;
    const char* expected;
};

TEST(ProcessErrorTest, DescriptionsAreTheSentencesOfEachCase)
{
    const DescriptionCase cases[] = {
        {ProcessError::notFound(QStringLiteral("docker")), "Could not find docker on this computer."},
        {ProcessError::failed(2, {}), "The command exited with status 2."},
        {ProcessError::failed(1, QStringLiteral("  Error: no such keg\n")), "  Error: no such keg\n"},
        {ProcessError::waiting(QStringLiteral("Username for 'https://host':")), "Username for 'https://host':"},
        {ProcessError::timedOut(), "The command did not finish in time and was stopped."},
        {ProcessError::cancelled(), "The command was cancelled."},
        {ProcessError::outputTooLarge(64), "The command wrote more output than Plenwick can read and was stopped."},
        {ProcessError::notStarted(),
         "The command did not run: Plenwick's helper for running tools (plenwick-tool-supervisor) did not take it "
         "in time."},
        {ProcessError::processLimit(QStringLiteral("/user.slice/app-plenwick.scope"), 12),
         "The command did not run: the control group Plenwick runs in (/user.slice/app-plenwick.scope) allows no "
         "more processes; its pids.max is 12."},
        {ProcessError::endNotSeen(),
         "Plenwick could not see whether the command finished: its helper for running tools "
         "(plenwick-tool-supervisor) stopped answering."},
        {ProcessError::groupFull(QStringLiteral("/user.slice/app-plenwick.scope"), 40),
         "The command failed: the control group Plenwick runs in (/user.slice/app-plenwick.scope) ran out of room "
         "for its processes; its pids.max is 40."},
    };
    for (const DescriptionCase& c : cases) {
        EXPECT_EQ(c.error.description(), QString::fromUtf8(c.expected));
        EXPECT_STREQ(c.error.what(), c.expected);
    }
}

TEST(ProcessErrorTest, CredentialsInUrlsAreMasked)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"fatal: could not read from https://al:s3cret@github.com/org/repo.git",
         "fatal: could not read from https://al:***@github.com/org/repo.git"},
        {"proxy http://u:p@ss:w0rd@proxy:8080 refused", "proxy http://u:***@proxy:8080 refused"},
        {"two: git+ssh://a:b@h1/x and redis://:pw@h2", "two: git+ssh://a:***@h1/x and redis://:***@h2"},
        {"no secret: https://github.com/org/repo and git@github.com:org/repo",
         "no secret: https://github.com/org/repo and git@github.com:org/repo"},
        {"port only: https://registry.example:443/@scope/pkg", "port only: https://registry.example:443/@scope/pkg"},
        {"mail as user: https://jo@corp.example:pa55@registry.example/x",
         "mail as user: https://jo@corp.example:***@registry.example/x"},
        {"ssh://git@host.example:22/repo", "ssh://git@host.example:22/repo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessError::maskCredentials(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;

    const ProcessError failed = ProcessError::failed(128, QStringLiteral("fatal: https://al:s3cret@host/x\n"));
    EXPECT_EQ(failed.description(), QStringLiteral("fatal: https://al:***@host/x\n"));
    EXPECT_EQ(failed.stderrText(), failed.description());
}

} // namespace plenwick
