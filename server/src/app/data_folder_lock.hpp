// One kov-server per data folder: an exclusive lock on DATA_DIR/kov-server.lock
// held for the life of the process (the system lets it go when the process
// ends in any way, kill -9 included). The file names the holder's pid.
#pragma once

#include <filesystem>

namespace kov::app {

class DataFolderLock {
public:
    // Takes the lock; throws std::runtime_error "DIR is in use by another
    // kov-server (pid N)" when another process holds it.
    explicit DataFolderLock(const std::filesystem::path& data_dir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace kov::app
