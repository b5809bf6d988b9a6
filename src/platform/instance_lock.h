// The named single-instance lock. It is a flock on "NAME.lock" in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/zelvane-UID), held until the process ends, so that a crashed copy never
// leaves a stale lock behind. Tests give each run its own XDG_RUNTIME_DIR to keep runs apart.
#pragma once

enum class InstanceLockResult { kAcquired, kAlreadyRunning, kError };

// Called once at start-up by the shell, before the settings are read.
InstanceLockResult AcquireInstanceLock(const char* name);
