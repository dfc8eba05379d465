#include "Projects/ProjectDetector.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

struct ArtifactCase {
    const char* name;
    ArtifactCategory category;
    Regeneration::Kind kind;
    const char* payload;
};

TEST(ProjectDetector, KnowsTheEighteenGeneratedFolderNames)
{
    const ArtifactCase cases[] = {
        {"node_modules", ArtifactCategory::dependencies, Regeneration::Kind::command, "npm install"},
        {"vendor", ArtifactCategory::dependencies, Regeneration::Kind::command, "composer install"},
        {"Pods", ArtifactCategory::dependencies, Regeneration::Kind::command, "pod install"},
        {".venv", ArtifactCategory::dependencies, Regeneration::Kind::command, "python -m venv .venv && pip install -r requirements.txt"},
        {"venv", ArtifactCategory::dependencies, Regeneration::Kind::command, "python -m venv venv && pip install -r requirements.txt"},
        {"build", ArtifactCategory::build, Regeneration::Kind::action, "Build the project again"},
        {"dist", ArtifactCategory::build, Regeneration::Kind::action, "Build the project again"},
        {"out", ArtifactCategory::build, Regeneration::Kind::action, "Build the project again"},
        {".next", ArtifactCategory::build, Regeneration::Kind::command, "next build"},
        {".nuxt", ArtifactCategory::build, Regeneration::Kind::command, "nuxt build"},
        {".svelte-kit", ArtifactCategory::build, Regeneration::Kind::command, "vite build"},
        {"target", ArtifactCategory::build, Regeneration::Kind::command, "cargo build"},
        {".build", ArtifactCategory::build, Regeneration::Kind::command, "swift build"},
        {"DerivedData", ArtifactCategory::build, Regeneration::Kind::action, "Build the project again in Xcode"},
        {"__pycache__", ArtifactCategory::build, Regeneration::Kind::automatic, "Written again the next time Python runs"},
        {".gradle", ArtifactCategory::build, Regeneration::Kind::command, "./gradlew build"},
        {".turbo", ArtifactCategory::build, Regeneration::Kind::automatic, "Rebuilt by the next turbo run"},
        {".parcel-cache", ArtifactCategory::build, Regeneration::Kind::automatic, "Rebuilt by the next parcel run"},
    };
    const auto& table = ProjectDetector::artifactNames();
    EXPECT_EQ(table.size(), 18);
    for (const ArtifactCase& c : cases) {
        const auto found = table.constFind(QString::fromUtf8(c.name));
        ASSERT_NE(found, table.constEnd()) << c.name;
        EXPECT_EQ(found->category, c.category) << c.name;
        EXPECT_EQ(found->regeneration.kind(), c.kind) << c.name;
        EXPECT_EQ(found->regeneration.payload(), QString::fromUtf8(c.payload)) << c.name;
    }
}

TEST(ProjectDetector, NamesMatchExactlyAndCaseSensitively)
{
    EXPECT_TRUE(ProjectDetector::isArtifactName(QStringLiteral("node_modules")));
    EXPECT_FALSE(ProjectDetector::isArtifactName(QStringLiteral("Node_modules")));
    EXPECT_FALSE(ProjectDetector::isArtifactName(QStringLiteral("pods")));
    EXPECT_FALSE(ProjectDetector::isArtifactName(QStringLiteral("build ")));
    EXPECT_FALSE(ProjectDetector::isArtifactName(QString()));
}

TEST(ProjectDetector, DefaultRootsInOrder)
{
    EXPECT_EQ(ProjectDetector::defaultRoots(),
              QStringList({"Projects", "Developer", "Code", "code", "src", "dev", "work", "repos", "Documents/GitHub", "Sites"}));
}

} // namespace
} // namespace plenwick
