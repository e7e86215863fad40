/*
 * Takes a non-blocking exclusive flock on a file in the data folder and holds it by keeping the
 * descriptor open until the object is destroyed. The lock alone decides ownership; the pid text
 * only words another process's error. The constructor either returns with the lock held and its
 * own pid written, or throws with the descriptor closed.
 */
#include "app/data_folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kov::app {

DataFolderLock::DataFolderLock(const std::filesystem::path& data_dir) {
    const std::filesystem::path file = data_dir / "kov-server.lock";
    // O_CLOEXEC matters because an exec'd child inheriting the descriptor would keep the lock
    // alive.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since pread and close may overwrite errno.
        int error = errno;
        std::string holder(32, '\0');
        ssize_t n = ::pread(fd_, holder.data(), holder.size(), 0);
        holder.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK)
            throw std::runtime_error(data_dir.string() + " is in use by another kov-server (pid " +
                                     (holder.empty() ? std::string("unknown") : holder) + ")");
        throw std::runtime_error("cannot lock " + file.string() + ": " + std::strerror(error));
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    // Without truncation a shorter pid would leave old digits: "99\n" over "12345\n" reads
    // "99\n45\n".
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(error));
    }
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kov::app
