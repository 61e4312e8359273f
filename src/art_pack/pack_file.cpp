#include "art_pack/pack_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::art_pack {

namespace {

std::string errno_text(int code) { return std::make_error_code(static_cast<std::errc>(code)).message(); }

FileIdentity identity_of(struct stat const& info) { return {uint64_t(info.st_dev), uint64_t(info.st_ino)}; }

} // namespace

std::string exceeds_message(uint64_t limit) { return fmt::format("pack file exceeds {} MiB", limit >> 20); }

Result<void> append_within(std::vector<uint8_t>& bytes, std::span<uint8_t const> more, uint64_t limit)
{
    if (more.size() > limit - std::min<uint64_t>(limit, bytes.size()))
        return fail(exceeds_message(limit));
    if (bytes.size() + more.size() > bytes.capacity())
        bytes.reserve(std::size_t(std::min<uint64_t>(limit, std::max<uint64_t>(bytes.capacity() * 2, bytes.size() + more.size()))));
    bytes.insert(bytes.end(), more.begin(), more.end());
    return {};
}

Result<FileIdentity> regular_file_identity(std::filesystem::path const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail(errno_text(errno));
    if (!S_ISREG(info.st_mode))
        return fail("not a regular file");
    return identity_of(info);
}

Result<PackFile> PackFile::open(std::filesystem::path const& path, Links links, FileIdentity const* expected)
{
    int const flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refused ? O_NOFOLLOW : 0);
    int const fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return fail(errno == ELOOP ? std::string("not a regular file") : errno_text(errno));
    PackFile file(fd, 0);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(errno_text(errno));
    if (!S_ISREG(info.st_mode))
        return fail("not a regular file");
    // Something else was put in its place between the check and the open.
    if (expected && identity_of(info) != *expected)
        return fail("changed while the pack was read");
    file.m_size = uint64_t(std::max<off_t>(info.st_size, 0));
    return file;
}

PackFile& PackFile::operator=(PackFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_size = other.m_size;
        other.m_fd = -1;
    }
    return *this;
}

PackFile::~PackFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<std::size_t> PackFile::read(std::span<uint8_t> out)
{
    for (;;) {
        ssize_t const got = ::read(m_fd, out.data(), out.size());
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            return fail(errno_text(errno));
    }
}

Result<std::vector<uint8_t>> PackFile::read_all(uint64_t limit)
{
    if (m_size > limit)
        return fail(exceeds_message(limit));
    std::vector<uint8_t> bytes;
    bytes.reserve(std::size_t(m_size));
    uint8_t buffer[65536];
    for (;;) {
        std::size_t const got = TRY(read(buffer));
        if (got == 0)
            return bytes;
        // The file may have grown since it was opened.
        TRY(append_within(bytes, std::span(buffer, got), limit));
    }
}

int PackFile::release()
{
    int const fd = m_fd;
    m_fd = -1;
    return fd;
}

} // namespace quillon::art_pack
