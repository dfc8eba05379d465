#pragma once
// Reading a recorded candidate file the one way the duplicate finder trusts: the path must still
// be the recorded file (identity, size, a single link), it is opened without following a link
// and without waiting, read under a shared non-blocking lock (a writer holding an exclusive lock
// makes it fail at once), and its status must not change while it is read. The full SHA-256 of
// the comparison and a cheap sample of its first and last bytes both read this way. Internal to
// the duplicate finder; any thread.

#include "Discovery/DuplicateFile.h"
#include "Support/UniqueFd.h"
#include "Support/CancellationFlag.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace plenwick {

class CandidateReader {
public:
    // Bytes of the buffer the whole-file digest reads through.
    static constexpr qsizetype blockSize = 1 << 20;
    // Bytes taken from each end of a file by a sample.
    static constexpr qsizetype sampleSize = 4096;

    // The file open and locked, or none when it is not the recorded file, cannot be opened or
    // is locked exclusively.
    static std::optional<CandidateReader> open(const DuplicateFile& file);

    CandidateReader(CandidateReader&&) = default;
    CandidateReader& operator=(CandidateReader&&) = default;
    // Releases the lock, then closes the file.
    ~CandidateReader();

    // Reads everything to the end in blocks of up to `bufferSize` bytes, asking `isCancelled`
    // before each block and after the last, and returns the SHA-256 in hex; none when a read
    // fails, the read was cancelled or the file changed meanwhile.
    std::optional<QString> digest(qsizetype bufferSize, const CancellationTest& isCancelled);

    // What reading several files together gave for one of them.
    struct JointDigest {
        enum class Kind {
            hashed,   // read whole and unchanged: `digest` is its SHA-256
            failed,   // a read failed, the file changed, or the reading was cancelled
            distinct, // its content differs from every other file's: it was not read to its end
        } kind = Kind::failed;
        QString digest;
    };
    // Reads `readers`, files of one size, side by side in blocks of blockSize bytes: every
    // different content is hashed once and the files that stay equal to it are compared with it,
    // so identical files cost one digest. A file whose content parts from all the others is not
    // read further, unless `evenAlone`: then every file is read to its end and gets its digest
    // (a single reader too). `isCancelled` is asked before each block and after the last. One
    // answer per reader, in order.
    static std::vector<JointDigest> digestTogether(std::vector<CandidateReader>& readers,
                                                   const CancellationTest& isCancelled, bool evenAlone = false);

    // The SHA-256 in hex of everything to the end, read on this thread while another thread
    // hashes what was read (digestTogether of this file alone); none when a read fails, the read
    // was cancelled or the file changed meanwhile.
    std::optional<QString> digestWhileReading(const CancellationTest& isCancelled);

    // The first and the last sampleSize bytes (of a file larger than twice that), none when a
    // read comes back short or fails, or the file changed meanwhile.
    std::optional<QByteArray> ends();

    // Reads exactly `count` bytes from where the last read ended; false when a read fails or the
    // file ends first.
    bool readExactly(char* into, qsizetype count);

    // Size, modification and status-change times as they were when the file was opened.
    bool unchanged() const;

    // Keeps the file as it is for as long as this reader holds it, by a read lease: whoever opens
    // it to write into it (or truncates it) waits until the reader is gone, or the system's lease
    // time has passed. False, and nothing held, when the file is open for writing already, has
    // changed since it was opened, or takes no lease (another account's file without privilege,
    // a file system without leases).
    bool holdStill();
    // Whether the file is still held as holdStill left it: nobody has asked to write to it since,
    // and its status is as it was when it was opened.
    bool stillHeld() const;
    // Whether `path` names this very file (device and inode, not following a link) and the file
    // still has a link: nobody renamed over it, deleted it or put a link in its place.
    bool namedBy(const QString& path) const;

    // The file's status when it was opened.
    const struct stat& status() const { return m_before; }
    // Whether the file had, when it was opened, the size, modification and status-change times
    // of `earlier` (the status another reader of the same file opened it with).
    bool openedAsBefore(const struct stat& earlier) const;

    // The file's size when it was opened.
    quint64 size() const { return quint64(m_before.st_size); }

private:
    CandidateReader(UniqueFd fd, const struct stat& before) : m_fd(std::move(fd)), m_before(before) {}

    UniqueFd m_fd;
    struct stat m_before {};
    bool m_held = false;
};

} // namespace plenwick
