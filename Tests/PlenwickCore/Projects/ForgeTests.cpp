/*
 * Tests that detectForge reports Forge::gitHubCLI when a gh made by FakeTools::canned is in one of
 * the given folders, or in a ProcessRunner's folders, and Forge::plainGit otherwise, including for
 * an empty list and for a gh file that cannot run.
 */
#include "Projects/Forge.h"

#include "Support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

namespace plenwick {

using testkit::FakeTools;

TEST(ForgeTests, FoundOnlyWhereTheRunnerLooks)
{
    FakeTools withTool;
    withTool.canned(QStringLiteral("gh"), "");
    FakeTools without;
    EXPECT_EQ(detectForge(QStringList{without.path(), withTool.path()}), Forge::gitHubCLI);
    EXPECT_EQ(detectForge(QStringList{without.path()}), Forge::plainGit);
    EXPECT_EQ(detectForge(QStringList{}), Forge::plainGit);
    EXPECT_EQ(detectForge(ProcessRunner(QStringList{withTool.path()})), Forge::gitHubCLI);
    EXPECT_EQ(detectForge(ProcessRunner(QStringList{without.path()})), Forge::plainGit);
}

TEST(ForgeTests, AFileThatCannotRunIsNoTool)
{
    FakeTools tools;
    QFile file(tools.path() + QStringLiteral("/gh"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    EXPECT_EQ(detectForge(QStringList{tools.path()}), Forge::plainGit);
}

} // namespace plenwick
