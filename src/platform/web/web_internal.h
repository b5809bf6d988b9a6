// Shared between the files of the browser backend only.
#pragma once
#include <atomic>

#include "platform/common/backend.h"

// The SDL sound device with the songs played from their OGG recordings.
const AudioDevice* WebAudioOpen(const std::atomic<float>* gains);
