// Small helpers shared by the drawing tests: in-memory images, a scratch folder, headless start.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "platform/platform.h"

namespace gfxtest {

inline void Headless() {
    static bool done = PlatformInit(true);
    (void)done;
}

// An 8-bit image of w x h filled with `value`, owned like a loaded one (FreeImage frees it).
inline ImageRec MakeImage(int32_t w, int32_t h, uint8_t value = 0) {
    ImageRec img{};
    img.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h + 1));
    std::memset(img.pixels, value, static_cast<size_t>(w) * h);
    img.info = static_cast<uint8_t*>(std::calloc(1, kImageInfoSize));
    const int32_t fields[3] = {40, w, h};
    std::memcpy(img.info, fields, sizeof fields);
    img.info[12] = 1;
    img.info[14] = 8;
    img.pitch = w;
    img.height = h;
    return img;
}

inline uint8_t& At(ImageRec& img, int x, int y) {
    return img.pixels[y * img.pitch + x];
}

// Rows of the image as strings of hex digits (values 0..15) or '*' for anything larger.
inline std::vector<std::string> Rows(const ImageRec& img) {
    std::vector<std::string> rows;
    for (int y = 0; y < img.height; ++y) {
        std::string r;
        for (int x = 0; x < img.pitch; ++x) {
            const uint8_t v = img.pixels[y * img.pitch + x];
            r += v < 16 ? "0123456789abcdef"[v] : '*';
        }
        rows.push_back(r);
    }
    return rows;
}

// A fresh folder for one test, made the working directory until destruction.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& name) {
        path_ =
            std::filesystem::temp_directory_path() / ("zelvane_gfx_" + name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_, old_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace gfxtest
