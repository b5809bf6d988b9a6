// Single-instance lock as a named mutex: the system drops it with the last handle when the process
// ends, however it ends, so a crashed copy never leaves a stale lock behind.
#include "platform/instance_lock.h"

#include <string>

#include "platform/win/wide_path.h"

InstanceLockResult AcquireInstanceLock(const char* name) {
    const std::wstring wide = WidePath((std::string("Local\\") + name).c_str());
    if (wide.empty()) return InstanceLockResult::kError;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (mutex == nullptr) return InstanceLockResult::kError;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return InstanceLockResult::kAlreadyRunning;
    }
    // Held on purpose until the process ends.
    return InstanceLockResult::kAcquired;
}
