#pragma once
// Checks the directory sizer against itself and against the system's du: builds small fixture
// trees that exercise its hard cases (hard links, a sparse file, a link out of its folder, a wide
// tree, a folder without access) in a fresh temporary folder, measures each with the serial walk
// and the concurrent measurement, and says whether the figures agree. No state; both operations
// block the calling thread (any thread) and may be run by several threads at once.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace plenwick {

class SafetyGuard;

class MeasurementBenchmark {
public:
    MeasurementBenchmark() = delete;

    struct Result {
        QString fixture;
        quint64 serialBytes = 0;
        quint64 parallelBytes = 0;
        std::optional<quint64> duBytes;
        bool passed = false;

        // Keys "fixture", "serialBytes", "parallelBytes", "duBytes" (left out when absent), "passed".
        QJsonObject toJson() const;
        // No value when a required key is missing or a value has the wrong type.
        static std::optional<Result> fromJson(const QJsonObject& json);
        bool operator==(const Result&) const = default;
    };

    // A fixture, file or folder that could not be made, or paths that cannot be checked.
    class Error : public std::runtime_error {
    public:
        Error(const QString& message, int code);
        // The errno of the failed call (EINVAL for paths that cannot be checked).
        int code() const { return m_code; }

    private:
        int m_code;
    };

    // Builds the fixtures, measures each, and returns one result per fixture: "pnpm-links",
    // "sparse", "symlinks", "wide-tree", "inaccessible-directory". du runs through the tool
    // runner. The fixture folder is removed on every way out. Throws Error, or the runner's
    // ProcessError when du cannot be run to the end.
    static QList<Result> run();

    // Measures `root`, which holds a different volume mounted at `mount`, and checks that both
    // walks stop at the mount and that the safety guard (by default one for the running user's
    // home folder) refuses the tree. Throws Error (EINVAL) when the two paths are not a root and
    // a mount below it.
    static Result volumeBoundary(const QString& root, const QString& mount);
    static Result volumeBoundary(const QString& root, const QString& mount, const SafetyGuard& guard);
};

} // namespace plenwick
