#include "Discovery/CandidateReader.h"

#include "Platform/DescriptorIO.h"
#include "Support/PathCodec.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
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

// Feeds blocks to digests on a thread of its own, so that a caller can read and compare the next
// bytes meanwhile. Without a thread (small files) it feeds them at once.
class BlockHasher {
public:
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

    // Feeds `count` bytes at `bytes` to `context`; *ok tells whether it went well once finish()
    // returned. The bytes must stay as they are until then.
    void feed(EVP_MD_CTX* context, const char* bytes, size_t count, bool* ok)
    {
        if (!m_thread.joinable()) {
            *ok = EVP_DigestUpdate(context, bytes, count) == 1;
            return;
        }
        std::lock_guard<std::mutex> locker(m_lock);
        m_jobs.push_back(Job{context, bytes, count, ok});
        m_changed.notify_all();
    }
    // Waits until every block fed so far went into its digest.
    void finish()
    {
        std::unique_lock<std::mutex> locker(m_lock);
        m_changed.wait(locker, [this] { return m_jobs.empty() && !m_busy; });
    }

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
            m_busy = true;
            locker.unlock();
            *job.ok = EVP_DigestUpdate(job.context, job.bytes, job.count) == 1;
            locker.lock();
            m_busy = false;
            m_changed.notify_all();
        }
    }

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_busy = false;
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
    return ::fstat(m_fd.get(), &after) == 0 && after.st_size == m_before.st_size
        && sameTime(after.st_mtim, m_before.st_mtim) && sameTime(after.st_ctim, m_before.st_ctim);
}

std::optional<QString> CandidateReader::digest(qsizetype bufferSize, const CancellationTest& isCancelled)
{
    const DigestContext context = newContext();
    if (!context)
        return std::nullopt;
    const std::unique_ptr<char[]> buffer(new char[size_t(bufferSize)]());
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

std::vector<CandidateReader::JointDigest> CandidateReader::digestTogether(std::vector<CandidateReader>& readers,
                                                                          const CancellationTest& isCancelled)
{
    using Kind = JointDigest::Kind;
    std::vector<JointDigest> answers(readers.size());
    // Files whose content has been equal so far, with the digest of that content so far. The
    // first of them that reads a block leads: its block is hashed (on a thread of its own for
    // larger files, while the others are read and compared with it).
    struct Alike {
        DigestContext context;
        std::vector<size_t> files;
        QByteArray block;
        bool updated = false;
    };
    std::vector<std::unique_ptr<Alike>> groups;
    groups.push_back(std::make_unique<Alike>(Alike{newContext(), {}, QByteArray(blockSize, Qt::Uninitialized)}));
    if (!groups.front()->context)
        return answers;
    for (size_t i = 0; i < readers.size(); ++i)
        groups.front()->files.push_back(i);
    const qint64 size = readers.empty() ? 0 : qint64(readers.front().size());
    QByteArray other(blockSize, Qt::Uninitialized);
    // Worth a thread when there is more than a few blocks to hash.
    BlockHasher hashing(size >= 8 * blockSize);

    for (qint64 offset = 0; offset < size && !groups.empty(); offset += blockSize) {
        if (isCancelled && isCancelled())
            return answers;
        const qsizetype count = qsizetype(std::min<qint64>(blockSize, size - offset));
        std::vector<DigestContext> before; // each group's digest before this block
        std::vector<std::vector<size_t>> followers(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            Alike& group = *groups[g];
            std::vector<size_t> files = std::move(group.files);
            group.files.clear();
            size_t next = 0;
            for (; next < files.size() && group.files.empty(); ++next) {
                if (readers[files[next]].readExactly(group.block.data(), count))
                    group.files.push_back(files[next]);
            }
            followers[g].assign(files.begin() + qsizetype(next), files.end());
            before.push_back(followers[g].empty() ? DigestContext(nullptr, &EVP_MD_CTX_free) : copyOf(group.context));
            group.updated = false;
            if (!group.files.empty())
                hashing.feed(group.context.get(), group.block.constData(), size_t(count), &group.updated);
        }
        std::vector<std::unique_ptr<Alike>> parted;
        for (size_t g = 0; g < groups.size(); ++g) {
            Alike& group = *groups[g];
            std::vector<std::unique_ptr<Alike>> partedHere;
            for (const size_t i : followers[g]) {
                if (!readers[i].readExactly(other.data(), count))
                    continue; // failed
                if (std::memcmp(group.block.constData(), other.constData(), size_t(count)) == 0) {
                    group.files.push_back(i);
                    continue;
                }
                const QByteArrayView block(other.constData(), count);
                auto joined = std::find_if(partedHere.begin(), partedHere.end(), [&](const std::unique_ptr<Alike>& a) {
                    return a->block.first(count) == block;
                });
                if (joined == partedHere.end()) {
                    QByteArray copy(blockSize, Qt::Uninitialized);
                    std::memcpy(copy.data(), other.constData(), size_t(count));
                    partedHere.push_back(std::make_unique<Alike>(Alike{copyOf(before[g]), {}, copy}));
                    joined = partedHere.end() - 1;
                }
                (*joined)->files.push_back(i);
            }
            for (auto& alike : partedHere) {
                alike->updated = alike->files.size() > 1 && alike->context
                    && EVP_DigestUpdate(alike->context.get(), alike->block.constData(), size_t(count)) == 1;
                parted.push_back(std::move(alike));
            }
        }
        hashing.finish();
        for (auto& alike : parted)
            groups.push_back(std::move(alike));
        std::vector<std::unique_ptr<Alike>> kept;
        for (auto& group : groups) {
            if (group->files.size() < 2 || !group->updated) {
                for (const size_t i : group->files)
                    answers[i].kind = group->files.size() < 2 ? Kind::distinct : Kind::failed;
                continue;
            }
            kept.push_back(std::move(group));
        }
        groups = std::move(kept);
    }
    // Also when the last block was read already: a cancelled comparison reports nothing new.
    if (isCancelled && isCancelled())
        return answers;
    for (const auto& group : groups) {
        const std::optional<QString> digest = finish(group->context);
        for (const size_t i : group->files) {
            if (digest && readers[i].unchanged())
                answers[i] = JointDigest{Kind::hashed, *digest};
        }
    }
    return answers;
}

} // namespace plenwick
