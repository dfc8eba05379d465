#include "Discovery/CandidateReader.h"

#include "Platform/DescriptorIO.h"
#include "Support/PathCodec.h"

#include <openssl/evp.h>

#include <cerrno>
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

bool CandidateReader::unchanged() const
{
    struct stat after {};
    return ::fstat(m_fd.get(), &after) == 0 && after.st_size == m_before.st_size
        && sameTime(after.st_mtim, m_before.st_mtim) && sameTime(after.st_ctim, m_before.st_ctim);
}

std::optional<QString> CandidateReader::digest(qsizetype bufferSize, const CancellationTest& isCancelled)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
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
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &length) != 1)
        return std::nullopt;
    return hex(value, length);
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

} // namespace plenwick
