/*
 * Builds throwaway file trees in the temporary folder and measures each one with DirectorySizer,
 * serially and concurrently. Each measurement is compared with du -sk and the outcome is recorded
 * as a Result with a pass flag. run covers hard links, a sparse file, a symbolic link, a wide tree
 * and a folder without access. volumeBoundary checks a tree that contains a mount point. Every
 * failing system call throws Error carrying its errno. Results round-trip through JSON with toJson
 * and fromJson.
 */
#include "Checks/MeasurementBenchmark.h"

#include "Support/PathCodec.h"

#include "Cleaning/SafetyGuard.h"
#include "Sizing/DirectorySizer.h"
#include "Support/HomePath.h"
#include "Tools/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QUuid>

#include <cerrno>
#include <charconv>
#include <limits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

// du is stopped after 20 seconds.
constexpr double kDuTimeLimit = 20.0; // seconds

QByteArray encoded(const QString& path)
{
    // Paths go to system calls as the bytes PathCodec produces.
    return PathCodec::encode(path);
}

[[noreturn]] void fail(const QString& what, const QString& path, int code)
{
    // The message reads "<what> <path>: <system text for code>", and the code is kept on the
    // error.
    throw MeasurementBenchmark::Error(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code))), code);
}

void makeDirectory(const QString& path)
{
    if (::mkdir(encoded(path).constData(), 0755) != 0)
        fail(QStringLiteral("cannot create the folder"), path, errno);
}

void writeAll(int fd, const QByteArray& data, const QString& path)
{
    qsizetype written = 0;
    while (written < data.size()) {
        // A write may take only part of the data, so the loop keeps going from where the last
        // write stopped. A write interrupted by a signal is retried.
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is saved before close, which could change it.
            const int code = errno;
            ::close(fd);
            fail(QStringLiteral("cannot write"), path, code);
        }
        written += n;
    }
}

int createFile(const QString& path)
{
    // An existing file is truncated, and the descriptor is not inherited by child processes such
    // as du.
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(QStringLiteral("cannot create the file"), path, errno);
    return fd;
}

void closeFile(int fd, const QString& path)
{
    // A failing close counts as a failed write, since buffered data may not have reached the file.
    if (::close(fd) != 0)
        fail(QStringLiteral("cannot write"), path, errno);
}

void writeFile(const QString& path, const QByteArray& data)
{
    const int fd = createFile(path);
    writeAll(fd, data, path);
    closeFile(fd, path);
}

// 128 MiB of stated size holding a single 4 KiB stretch of data in the middle.
void writeSparseFile(const QString& path)
{
    const int fd = createFile(path);
    // Truncating to 128 MiB sets the stated size without allocating anything. Seeking to 64 MiB
    // places the one 4096-byte write in the middle, so far fewer bytes are allocated than the
    // stated size.
    if (::ftruncate(fd, 134'217'728) != 0 || ::lseek(fd, 67'108'864, SEEK_SET) < 0) {
        const int code = errno;
        ::close(fd);
        fail(QStringLiteral("cannot write"), path, code);
    }
    writeAll(fd, QByteArray(4096, char(1)), path);
    closeFile(fd, path);
}

// Asks du for the tree's size: bytes when du succeeded and printed a whole number of KiB first.
struct DuAnswer {
    int exitStatus = -1;
    std::optional<quint64> bytes;
};

DuAnswer askDu(const QString& path)
{
    const ProcessResult run =
        ProcessRunner().run(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), path}, kDuTimeLimit);
    DuAnswer answer;
    answer.exitStatus = run.status;
    if (!run.succeeded())
        return answer;
    // The output is whitespace-simplified, so a tab-separated line such as "12\t<path>" yields the
    // field "12", which gives 12288 bytes.
    const QByteArray field = run.stdout_.toLatin1().simplified().split(' ').value(0);
    quint64 kib = 0;
    const auto [end, error] = std::from_chars(field.constData(), field.constData() + field.size(), kib);
    // The number must fill the whole field, and it is refused if multiplying by 1024 would
    // overflow; either way bytes stays empty.
    if (!field.isEmpty() && error == std::errc() && end == field.constData() + field.size()
        && kib <= std::numeric_limits<quint64>::max() / 1024)
        answer.bytes = kib * 1024;
    return answer;
}

quint64 roundUpToKiB(quint64 bytes)
{
    // Sizes round up to the next KiB, the unit du reports: 1 gives 1024, 1024 stays 1024, 1025
    // gives 2048, and 0 stays 0.
    return (bytes + 1023) / 1024 * 1024;
}

// Removes the fixture root however run() leaves.
struct RemoveOnExit {
    QString root;
    // The destructor also runs when an Error is thrown, so the fixture tree is removed on every
    // exit from run().
    ~RemoveOnExit() { QDir(root).removeRecursively(); }
};

// Gives the folder without access its permissions back however its step leaves.
struct RestoreAccessOnExit {
    QByteArray path;
    // The mode goes back to 0700 so the folder can be entered again when the fixture root is
    // removed.
    ~RestoreAccessOnExit() { ::chmod(path.constData(), 0700); }
};

} // namespace

MeasurementBenchmark::Error::Error(const QString& message, int code)
    : std::runtime_error(message.toStdString()), m_code(code)
{
}

QJsonObject MeasurementBenchmark::Result::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("fixture"), fixture);
    // The counts are stored as qint64 because JSON has no unsigned integer.
    json.insert(QStringLiteral("serialBytes"), qint64(serialBytes));
    json.insert(QStringLiteral("parallelBytes"), qint64(parallelBytes));
    // With no du answer the key is left out, and fromJson reads that back as none.
    if (duBytes)
        json.insert(QStringLiteral("duBytes"), qint64(*duBytes));
    json.insert(QStringLiteral("passed"), passed);
    return json;
}

std::optional<MeasurementBenchmark::Result> MeasurementBenchmark::Result::fromJson(const QJsonObject& json)
{
    auto count = [](const QJsonValue& value) -> std::optional<quint64> {
        if (!value.isDouble())
            return std::nullopt;
        // A non-integral or out-of-range number comes back as -1 and is refused. For example, 1.5
        // and -3 both give none, while 4096 gives 4096.
        const qint64 whole = value.toInteger(-1);
        if (whole < 0 || double(whole) != value.toDouble())
            return std::nullopt;
        return quint64(whole);
    };
    const QJsonValue fixture = json.value(QStringLiteral("fixture"));
    const auto serial = count(json.value(QStringLiteral("serialBytes")));
    const auto parallel = count(json.value(QStringLiteral("parallelBytes")));
    const QJsonValue passed = json.value(QStringLiteral("passed"));
    if (!fixture.isString() || !serial || !parallel || !passed.isBool())
        return std::nullopt;
    Result result;
    result.fixture = fixture.toString();
    result.serialBytes = *serial;
    result.parallelBytes = *parallel;
    result.passed = passed.toBool();
    // An absent duBytes stays none, but one that is present and invalid rejects the whole object.
    if (json.contains(QStringLiteral("duBytes"))) {
        result.duBytes = count(json.value(QStringLiteral("duBytes")));
        if (!result.duBytes)
            return std::nullopt;
    }
    return result;
}

QList<MeasurementBenchmark::Result> MeasurementBenchmark::run()
{
    const QString root =
        QDir::tempPath() + QStringLiteral("/plenwick-benchmark-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // If mkpath leaves errno at zero, EACCES is reported instead.
    if (!QDir().mkpath(root))
        fail(QStringLiteral("cannot create the folder"), root, errno ? errno : EACCES);
    const RemoveOnExit removal{root};
    auto at = [&root](const QString& relative) { return root + u'/' + relative; };

    for (const char* name : {"pnpm-links", "sparse", "symlinks", "wide-tree"})
        makeDirectory(at(QLatin1String(name)));

    writeFile(at(QStringLiteral("pnpm-links/blob")), QByteArray(131'072, 'A'));
    for (int i = 0; i < 12; ++i) {
        const QString link = at(QStringLiteral("pnpm-links/package-%1").arg(i));
        // Twelve hard links share the blob's 128 KiB. A fixture passes only if du and both
        // measurements agree on the allocated size.
        if (::link(encoded(at(QStringLiteral("pnpm-links/blob"))).constData(), encoded(link).constData()) != 0)
            fail(QStringLiteral("cannot create the hard link"), link, errno);
    }

    writeSparseFile(at(QStringLiteral("sparse/image")));

    const QString outside = at(QStringLiteral("symlinks/outside"));
    // The link points to another fixture, so its target's size agreeing with du depends on how
    // each side treats symbolic links.
    if (::symlink(encoded(at(QStringLiteral("sparse"))).constData(), encoded(outside).constData()) != 0)
        fail(QStringLiteral("cannot create the symbolic link"), outside, errno);

    for (int i = 0; i < 32; ++i) {
        const QString folder = at(QStringLiteral("wide-tree/%1").arg(i));
        makeDirectory(folder);
        makeDirectory(folder + QStringLiteral("/nested"));
        writeFile(folder + QStringLiteral("/nested/data"), QByteArray(10'000, char(i)));
    }

    const DirectorySizer sizer;
    QList<Result> results;
    for (const char* name : {"pnpm-links", "sparse", "symlinks", "wide-tree"}) {
        const QString path = at(QLatin1String(name));
        // Each measurement gets its own tracker, so the links one measurement has already counted
        // do not affect the other.
        HardlinkTracker serialTracker;
        HardlinkTracker parallelTracker;
        Result result;
        result.fixture = QLatin1String(name);
        result.serialBytes = sizer.measure(path, &serialTracker).allocatedBytes;
        result.parallelBytes = sizer.measureConcurrently(path, &parallelTracker).allocatedBytes;
        result.duBytes = askDu(path).bytes;
        // A fixture fails whenever du gave no size. Otherwise it needs equal serial and parallel
        // totals, and du's figure must equal the serial total rounded up to a KiB.
        result.passed = result.duBytes && result.serialBytes == result.parallelBytes
            && *result.duBytes == roundUpToKiB(result.serialBytes);
        results.append(result);
    }

    const QString unreadable = at(QStringLiteral("unreadable"));
    makeDirectory(unreadable);
    writeFile(unreadable + QStringLiteral("/data"), QByteArrayLiteral("fixture"));
    // With mode 0 neither du nor the sizer can read the folder.
    if (::chmod(encoded(unreadable).constData(), 0) != 0)
        fail(QStringLiteral("cannot change the permissions of"), unreadable, errno);
    {
        // This guard is constructed after the chmod succeeded and destroyed at the end of this
        // block, before RemoveOnExit runs.
        const RestoreAccessOnExit restore{encoded(unreadable)};
        const DirectoryMeasurement serial = sizer.measure(unreadable);
        const DirectoryMeasurement parallel = sizer.measureConcurrently(unreadable);
        const DuAnswer du = askDu(unreadable);
        Result result;
        result.fixture = QStringLiteral("inaccessible-directory");
        result.serialBytes = serial.allocatedBytes;
        result.parallelBytes = parallel.allocatedBytes;
        // Here the check is that du exits non-zero and that both measurements report unreadable
        // paths; duBytes stays empty.
        result.passed = du.exitStatus != 0 && !serial.unreadablePaths.isEmpty() && !parallel.unreadablePaths.isEmpty();
        results.append(result);
    }
    return results;
}

MeasurementBenchmark::Result MeasurementBenchmark::volumeBoundary(const QString& root, const QString& mount)
{
    // The guard is built from the process's home folder.
    return volumeBoundary(root, mount, SafetyGuard(HomePath::processHome()));
}

MeasurementBenchmark::Result MeasurementBenchmark::volumeBoundary(const QString& root, const QString& mount,
                                                                  const SafetyGuard& guard)
{
    struct stat rootStatus {};
    struct stat mountStatus {};
    // lstat is used so a link is never followed. `mount` must lie on another device than `root`
    // and sit under it by path; anything else throws EINVAL.
    if (::lstat(encoded(root).constData(), &rootStatus) != 0 || ::lstat(encoded(mount).constData(), &mountStatus) != 0
        || rootStatus.st_dev == mountStatus.st_dev || !mount.startsWith(root + u'/'))
        throw Error(QStringLiteral("The file name is invalid."), EINVAL);

    const DirectorySizer sizer;
    HardlinkTracker serialTracker;
    HardlinkTracker parallelTracker;
    const DirectoryMeasurement serial = sizer.measure(root, &serialTracker);
    const DirectoryMeasurement parallel = sizer.measureConcurrently(root, &parallelTracker);

    Result result;
    result.fixture = QStringLiteral("mounted-volume-boundary");
    result.serialBytes = serial.allocatedBytes;
    result.parallelBytes = parallel.allocatedBytes;
    // Both measurements must list the mount as on another volume, count no files, and agree on
    // bytes. The guard must also refuse to let `root` be cleaned.
    result.passed = serial.otherVolumePaths.contains(mount) && parallel.otherVolumePaths.contains(mount)
        && serial.fileCount == 0 && parallel.fileCount == 0 && serial.allocatedBytes == parallel.allocatedBytes
        && !guard.treeVerdict(root).isAllowed();
    return result;
}

} // namespace plenwick
