#include "Projects/ProjectDetector.h"

#include "Sizing/HardlinkTracker.h"
#include "System/ScanDiagnostics.h"

namespace plenwick {

const QHash<QString, ProjectDetector::ArtifactRule>& ProjectDetector::artifactNames()
{
    using Rule = ArtifactRule;
    const auto dependencies = ArtifactCategory::dependencies;
    const auto build = ArtifactCategory::build;
    static const QHash<QString, ArtifactRule> table{
        {QStringLiteral("node_modules"), Rule{dependencies, Regeneration::command(QStringLiteral("npm install"))}},
        {QStringLiteral("vendor"), Rule{dependencies, Regeneration::command(QStringLiteral("composer install"))}},
        {QStringLiteral("Pods"), Rule{dependencies, Regeneration::command(QStringLiteral("pod install"))}},
        {QStringLiteral(".venv"), Rule{dependencies, Regeneration::command(QStringLiteral("python -m venv .venv && pip install -r requirements.txt"))}},
        {QStringLiteral("venv"), Rule{dependencies, Regeneration::command(QStringLiteral("python -m venv venv && pip install -r requirements.txt"))}},
        {QStringLiteral("build"), Rule{build, Regeneration::action(QStringLiteral("Build the project again"))}},
        {QStringLiteral("dist"), Rule{build, Regeneration::action(QStringLiteral("Build the project again"))}},
        {QStringLiteral("out"), Rule{build, Regeneration::action(QStringLiteral("Build the project again"))}},
        {QStringLiteral(".next"), Rule{build, Regeneration::command(QStringLiteral("next build"))}},
        {QStringLiteral(".nuxt"), Rule{build, Regeneration::command(QStringLiteral("nuxt build"))}},
        {QStringLiteral(".svelte-kit"), Rule{build, Regeneration::command(QStringLiteral("vite build"))}},
        {QStringLiteral("target"), Rule{build, Regeneration::command(QStringLiteral("cargo build"))}},
        {QStringLiteral(".build"), Rule{build, Regeneration::command(QStringLiteral("swift build"))}},
        {QStringLiteral("DerivedData"), Rule{build, Regeneration::action(QStringLiteral("Build the project again in Xcode"))}},
        {QStringLiteral("__pycache__"), Rule{build, Regeneration::automatic(QStringLiteral("Written again the next time Python runs"))}},
        {QStringLiteral(".gradle"), Rule{build, Regeneration::command(QStringLiteral("./gradlew build"))}},
        {QStringLiteral(".turbo"), Rule{build, Regeneration::automatic(QStringLiteral("Rebuilt by the next turbo run"))}},
        {QStringLiteral(".parcel-cache"), Rule{build, Regeneration::automatic(QStringLiteral("Rebuilt by the next parcel run"))}},
    };
    return table;
}

bool ProjectDetector::isArtifactName(const QString& name)
{
    return artifactNames().contains(name);
}

const QStringList& ProjectDetector::defaultRoots()
{
    static const QStringList roots{
        QStringLiteral("Projects"), QStringLiteral("Developer"), QStringLiteral("Code"), QStringLiteral("code"),
        QStringLiteral("src"),      QStringLiteral("dev"),       QStringLiteral("work"), QStringLiteral("repos"),
        QStringLiteral("Documents/GitHub"), QStringLiteral("Sites"),
    };
    return roots;
}

QList<Project> ProjectDetector::discover(const QString& home, const QStringList& roots, int maximumDepth,
                                         ScanDiagnostics& diagnostics, HardlinkTracker& artifactHardlinks,
                                         const CancellationTest& isCancelled) const
{
    // Discovery arrives with the projects work; until then a scan finds no projects.
    Q_UNUSED(home);
    Q_UNUSED(roots);
    Q_UNUSED(maximumDepth);
    Q_UNUSED(diagnostics);
    Q_UNUSED(artifactHardlinks);
    Q_UNUSED(isCancelled);
    return {};
}

std::optional<Project> ProjectDetector::inspect(const QString& path, const CancellationTest& isCancelled) const
{
    Q_UNUSED(path);
    Q_UNUSED(isCancelled);
    return std::nullopt;
}

} // namespace plenwick
