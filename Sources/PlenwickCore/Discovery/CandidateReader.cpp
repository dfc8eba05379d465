#include "Discovery/CandidateReader.h"

#include "Support/DescriptorIO.h"
#include "Support/PathCodec.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plenwick {

namespace {

bool readFully(int fd, char* into, qsizetype count, off_t offset)
{
    qsizetype done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, into + done, size_t(count - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString hex(const unsigned char* bytes, unsigned length)
{
    static const char digits[] = "0123456789abcdef";
    QString out(qsizetype(length) * 2, Qt::Uninitialized);
    for (unsigned i = 0; i < length; ++i) {
        out[2 * i] = QLatin1Char(digits[bytes[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(digits[bytes[i] & 0xF]);
    }
    return out;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext newContext()
{
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        context.reset();
    return context;
}

// A copy of `context` as it stands, for content that parts from it after the bytes fed so far.
DigestContext copyOf(const DigestContext& context)
{
    DigestContext copy(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (copy && EVP_MD_CTX_copy_ex(copy.get(), context.get()) != 1)
        copy.reset();
    return copy;
}

// Feeds blocks to digests on a thread of its own, in the order they were given, so that a caller
// can read and compare the next blocks meanwhile. Without a thread (small files) it feeds them at
// once.
class BlockHasher {
public:
    using Ticket = quint64;

    explicit BlockHasher(bool ownThread)
    {
        if (ownThread)
            m_thread = std::thread([this] { work(); });
    }
    ~BlockHasher()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Feeds `count` bytes at `bytes` to `context`; *ok tells whether it went well once the ticket
    // returned is done. The bytes, the context and `ok` must stay as they are until then.
    Ticket feed(EVP_MD_CTX* context, const char* bytes, size_t count, bool* ok)
    {
        if (!m_thread.joinable()) {
            *ok = EVP_DigestUpdate(context, bytes, count) == 1;
            return ++m_given;
        }
        std::lock_guard<std::mutex> locker(m_lock);
        m_jobs.push_back(Job{context, bytes, count, ok});
        m_changed.notify_all();
        return ++m_given;
    }
    // Waits until the block of `ticket` and every block fed before it went into its digest.
    void waitFor(Ticket ticket)
    {
        if (!m_thread.joinable())
            return;
        std::unique_lock<std::mutex> locker(m_lock);
        m_changed.wait(locker, [this, ticket] { return m_done >= ticket; });
    }
    // Waits until every block fed so far went into its digest.
    void finish() { waitFor(m_given); }

private:
    struct Job {
        EVP_MD_CTX* context;
        const char* bytes;
        size_t count;
        bool* ok;
    };

    void work()
    {
        std::unique_lock<std::mutex> locker(m_lock);
        for (;;) {
            m_changed.wait(locker, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            const Job job = m_jobs.front();
            m_jobs.pop_front();
            locker.unlock();
            *job.ok = EVP_DigestUpdate(job.context, job.bytes, job.count) == 1;
            locker.lock();
            ++m_done;
            m_changed.notify_all();
        }
    }

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    Ticket m_given = 0; // the caller's thread only
    Ticket m_done = 0;
    bool m_stopping = false;
};

std::optional<QString> finish(const DigestContext& context)
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &length) != 1)
        return std::nullopt;
    return hex(value, length);
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Blocks of one group waiting to be hashed while the next ones are read and compared.
constexpr size_t inFlight = 4;

// Files whose content has been equal so far, with the digest of that content so far. The first
// of them that reads a block leads: its block is compared with the others' and then hashed, on
// the hasher's thread for larger files, while the next blocks are read.
struct Alike {
    DigestContext context{nullptr, &EVP_MD_CTX_free};
    std::vector<size_t> files;
    std::array<QByteArray, inFlight> blocks;
    std::array<bool, inFlight> hashed{};
    std::array<BlockHasher::Ticket, inFlight> tickets{};
    BlockHasher::Ticket last = 0; // the last block fed
    size_t next = 0;              // the slot of the next block
    bool failed = false;

    // A slot free for the next block; false when a block hashed in it went wrong.
    QByteArray& slot(BlockHasher& hashing)
    {
        hashing.waitFor(tickets[next]);
        if (tickets[next] != 0 && !hashed[next])
            failed = true;
        tickets[next] = 0;
        if (blocks[next].isEmpty())
            blocks[next] = QByteArray(CandidateReader::blockSize, Qt::Uninitialized);
        return blocks[next];
    }
    void fed(BlockHasher::Ticket ticket)
    {
        tickets[next] = last = ticket;
        next = (next + 1) % inFlight;
    }
    // Hands the block just read into the slot to the digest, while the group still reads alike.
    void feedCurrent(BlockHasher& hashing, qsizetype count)
    {
        if (files.empty() || failed)
            return;
        hashed[next] = false;
        fed(hashing.feed(context.get(), blocks[next].constData(), size_t(count), &hashed[next]));
    }
    // Every block fed went into the digest: the context stands after all of them.
    bool settled(BlockHasher& hashing)
    {
        hashing.waitFor(last);
        for (size_t i = 0; i < inFlight; ++i) {
            if (tickets[i] != 0 && !hashed[i])
                failed = true;
            tickets[i] = 0;
        }
        return !failed;
    }
};
using Groups = std::vector<std::unique_ptr<Alike>>;

// Reads the next `count` bytes of each of `group`'s files into its free slot (the first file
// that reads leads) or into `other` (the rest, compared with the leader's block). A file whose
// read fails leaves the group; those whose block differs come back grouped by the block they read,
// their digests not started. Apart because this is the one step that splits a group.
Groups readAndCompare(Alike& group, std::vector<CandidateReader>& readers, QByteArray& other, qsizetype count,
                      BlockHasher& hashing)
{
    std::vector<size_t> files = std::move(group.files);
    group.files.clear();
    QByteArray& block = group.slot(hashing);
    size_t next = 0;
    for (; next < files.size() && group.files.empty(); ++next) {
        if (readers[files[next]].readExactly(block.data(), count))
            group.files.push_back(files[next]);
    }
    Groups parted;
    for (; next < files.size(); ++next) {
        const size_t i = files[next];
        if (!readers[i].readExactly(other.data(), count))
            continue; // failed
        if (std::memcmp(block.constData(), other.constData(), size_t(count)) == 0) {
            group.files.push_back(i);
            continue;
        }
        const QByteArrayView read(other.constData(), count);
        auto joined = std::find_if(parted.begin(), parted.end(),
                                   [&](const std::unique_ptr<Alike>& a) { return a->blocks[0].first(count) == read; });
        if (joined == parted.end()) {
            auto alike = std::make_unique<Alike>();
            alike->blocks[0] = QByteArray(CandidateReader::blockSize, Qt::Uninitialized);
            std::memcpy(alike->blocks[0].data(), other.constData(), size_t(count));
            parted.push_back(std::move(alike));
            joined = parted.end() - 1;
        }
        (*joined)->files.push_back(i);
    }
    return parted;
}

// Starts the digest of each content that parted from `group` from the group's digest before
// this block, then its own first block; one of fewer than `fewest` files, or that cannot start,
// is marked failed. Apart because it must first wait until the group's earlier blocks are in.
void startParted(Alike& group, Groups& parted, qsizetype count, size_t fewest, BlockHasher& hashing)
{
    const bool settled = parted.empty() || group.settled(hashing);
    for (auto& alike : parted) {
        if (alike->files.size() >= fewest && settled && (alike->context = copyOf(group.context))) {
            alike->failed = EVP_DigestUpdate(alike->context.get(), alike->blocks[0].constData(), size_t(count)) != 1;
            alike->next = 1 % inFlight;
        } else {
            alike->failed = true;
        }
    }
}

// The groups that read on; the files of the others are answered here, distinct when too few of
// them were left alike, failed when their digest went wrong. Apart because a group is let go only
// once every block it fed is in.
Groups stillAlike(Groups groups, std::vector<CandidateReader::JointDigest>& answers, size_t fewest,
                  BlockHasher& hashing)
{
    using Kind = CandidateReader::JointDigest::Kind;
    Groups kept;
    for (auto& group : groups) {
        if (group->files.size() < fewest || group->failed) {
            for (const size_t i : group->files)
                answers[i].kind = group->files.size() < fewest ? Kind::distinct : Kind::failed;
            // Its blocks may still be on their way into its digest.
            group->settled(hashing);
            continue;
        }
        kept.push_back(std::move(group));
    }
    return kept;
}

// Every file read to its end with its group gets the group's digest, provided it is unchanged.
void answerHashed(const Groups& groups, std::vector<CandidateReader>& readers,
                  std::vector<CandidateReader::JointDigest>& answers, BlockHasher& hashing)
{
    for (const auto& group : groups) {
        const std::optional<QString> digest = group->settled(hashing) ? finish(group->context) : std::nullopt;
        for (const size_t i : group->files) {
            if (digest && readers[i].unchanged())
                answers[i] = CandidateReader::JointDigest{CandidateReader::JointDigest::Kind::hashed, *digest};
        }
    }
}

} // namespace

std::optional<CandidateReader> CandidateReader::open(const DuplicateFile& file)
{
    if (file.path.isEmpty() || file.path.contains(QChar(0)))
        return std::nullopt;
    const QByteArray path = PathCodec::encode(file.path);
    // Replaced, moved over or turned into a link since it was recorded: not the file compared.
    struct stat entry {};
    if (::lstat(path.constData(), &entry) != 0 || quint64(entry.st_dev) != file.identity.device
        || quint64(entry.st_ino) != file.identity.inode || quint16(entry.st_mode) != file.identity.mode)
        return std::nullopt;
    // Never waits (a FIFO put in its place, a mandatory lock) and never follows a link.
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_nlink != 1
        || quint64(before.st_dev) != file.identity.device || quint64(before.st_ino) != file.identity.inode
        || before.st_size < 0 || quint64(before.st_size) != file.logicalBytes)
        return std::nullopt;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        return std::nullopt;
    return CandidateReader(std::move(fd), before);
}

CandidateReader::~CandidateReader()
{
    if (m_fd.get() >= 0)
        ::flock(m_fd.get(), LOCK_UN);
}

bool CandidateReader::readExactly(char* into, qsizetype count)
{
    qsizetype done = 0;
    while (done < count) {
        const ssize_t n = readSome(m_fd.get(), into + done, size_t(count - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

std::optional<QByteArray> CandidateReader::ends()
{
    const qsizetype size = qsizetype(m_before.st_size);
    if (size < 2 * sampleSize)
        return std::nullopt;
    QByteArray both(2 * sampleSize, Qt::Uninitialized);
    if (!readFully(m_fd.get(), both.data(), sampleSize, 0)
        || !readFully(m_fd.get(), both.data() + sampleSize, sampleSize, off_t(size - sampleSize)) || !unchanged())
        return std::nullopt;
    return both;
}

bool CandidateReader::unchanged() const
{
    struct stat after {};
    return ::fstat(m_fd.get(), &after) == 0 && openedAsBefore(after);
}

bool CandidateReader::holdStill()
{
    // A writer's open breaks the lease and tells the holder by a signal: SIGURG, which a program
    // that does not ask for it ignores, rather than SIGIO, which would end this one; and then
    // nobody at all.
    if (::fcntl(m_fd.get(), F_SETSIG, SIGURG) != 0 || ::fcntl(m_fd.get(), F_SETLEASE, F_RDLCK) != 0)
        return false;
    ::fcntl(m_fd.get(), F_SETOWN, 0);
    m_held = unchanged();
    return m_held;
}

bool CandidateReader::stillHeld() const
{
    return m_held && ::fcntl(m_fd.get(), F_GETLEASE) == F_RDLCK && unchanged();
}

bool CandidateReader::namedBy(const QString& path) const
{
    struct stat held {};
    struct stat named {};
    return ::fstat(m_fd.get(), &held) == 0 && held.st_nlink > 0 && !path.isEmpty() && !path.contains(QChar(0))
        && ::lstat(PathCodec::encode(path).constData(), &named) == 0 && named.st_dev == held.st_dev
        && named.st_ino == held.st_ino;
}

bool CandidateReader::openedAsBefore(const struct stat& earlier) const
{
    return earlier.st_dev == m_before.st_dev && earlier.st_ino == m_before.st_ino && earlier.st_size == m_before.st_size
        && sameTime(earlier.st_mtim, m_before.st_mtim) && sameTime(earlier.st_ctim, m_before.st_ctim);
}

std::optional<QString> CandidateReader::digest(qsizetype bufferSize, const CancellationTest& isCancelled)
{
    const DigestContext context = newContext();
    if (!context)
        return std::nullopt;
    // No larger than the file was, and a byte more to meet its end in one read: a small copy
    // read again at the move costs no megabyte to make ready.
    bufferSize = std::clamp<qsizetype>(qsizetype(m_before.st_size) + 1, 1, bufferSize);
    const std::unique_ptr<char[]> buffer(new char[size_t(bufferSize)]);
    for (;;) {
        if (isCancelled && isCancelled())
            break;
        const ssize_t n = readSome(m_fd.get(), buffer.get(), size_t(bufferSize));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.get(), size_t(n)) != 1)
            return std::nullopt;
    }
    // Also when the last block was read already: a cancelled comparison reports nothing new.
    if (isCancelled && isCancelled())
        return std::nullopt;
    if (!unchanged())
        return std::nullopt;
    return finish(context);
}

std::optional<QString> CandidateReader::digestWhileReading(const CancellationTest& isCancelled)
{
    std::vector<CandidateReader> alone;
    alone.push_back(std::move(*this));
    const JointDigest result = digestTogether(alone, isCancelled, true).front();
    *this = std::move(alone.front());
    return result.kind == JointDigest::Kind::hashed ? std::optional<QString>(result.digest) : std::nullopt;
}

std::vector<CandidateReader::JointDigest> CandidateReader::digestTogether(std::vector<CandidateReader>& readers,
                                                                          const CancellationTest& isCancelled,
                                                                          bool evenAlone)
{
    std::vector<JointDigest> answers(readers.size());
    const qint64 size = readers.empty() ? 0 : qint64(readers.front().size());
    // Worth a thread when there is more than a few blocks to hash.
    BlockHasher hashing(size >= 8 * blockSize);
    // Fewer files than this of one content are not read further.
    const size_t fewest = evenAlone ? 1 : 2;

    Groups groups;
    groups.push_back(std::make_unique<Alike>());
    groups.front()->context = newContext();
    if (!groups.front()->context)
        return answers;
    for (size_t i = 0; i < readers.size(); ++i)
        groups.front()->files.push_back(i);
    QByteArray other(blockSize, Qt::Uninitialized);
    // Whatever happens, no block is still being hashed into a group when the groups go.
    struct Drain {
        BlockHasher& hashing;
        ~Drain() { hashing.finish(); }
    } drain{hashing};

    for (qint64 offset = 0; offset < size && !groups.empty(); offset += blockSize) {
        if (isCancelled && isCancelled())
            return answers;
        const qsizetype count = qsizetype(std::min<qint64>(blockSize, size - offset));
        Groups parted;
        for (auto& owned : groups) {
            Alike& group = *owned;
            Groups partedHere = readAndCompare(group, readers, other, count, hashing);
            startParted(group, partedHere, count, fewest, hashing);
            for (auto& alike : partedHere)
                parted.push_back(std::move(alike));
            group.feedCurrent(hashing, count);
        }
        for (auto& alike : parted)
            groups.push_back(std::move(alike));
        groups = stillAlike(std::move(groups), answers, fewest, hashing);
    }
    // Also when the last block was read already: a cancelled comparison reports nothing new.
    if (isCancelled && isCancelled())
        return answers;
    answerHashed(groups, readers, answers, hashing);
    return answers;
}

} // namespace plenwick
