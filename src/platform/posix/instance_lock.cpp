// Single-instance lock over flock: the kernel drops the lock when the process ends, however it ends.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

InstanceLockResult AcquireInstanceLock(const char* name) {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        dir = runtime;
    } else {
        dir = "/tmp/zelvane-" + std::to_string(static_cast<unsigned long>(getuid()));
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return InstanceLockResult::kError;
    }
    std::string path = dir + "/" + name + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceLockResult::kError;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? InstanceLockResult::kAlreadyRunning : InstanceLockResult::kError;
    }
    // Held on purpose until the process ends.
    return InstanceLockResult::kAcquired;
}
