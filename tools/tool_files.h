// What the content tools' mains share: whole files in and out (binary, no newline conversion), the
// command line of the tools that turn one source into one output, and a name-ending test. Failures
// come back as false so that each tool prints its own "file:line: message".
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Only a regular file is read: a folder would make the stream throw mid-read and a pipe would wait
// for ever. A name with a NUL in it is refused rather than cut short at the NUL.
template <typename Bytes>
bool ReadWholeFileInto(const std::string& path, Bytes* out) {
    std::error_code ec;
    if (path.find('\0') != std::string::npos || !std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    try {
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;
    }
    return !in.bad();
}

inline bool ReadWholeFile(const std::string& path, std::string* out) {
    return ReadWholeFileInto(path, out);
}

inline bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    return ReadWholeFileInto(path, out);
}

// Replaces the file's contents.
inline bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    if (path.find('\0') != std::string::npos) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

inline bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

// Output names pick variants by their ending (".hcs", ".spt").
inline bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "SOURCE -o OUT", plus "--info" when `info` is given, which makes OUT optional. Prints `usage` and
// gives false for anything else.
inline bool ParseSourceAndOutput(int argc, char** argv, const char* usage, std::string* input,
                                 std::string* output, bool* info) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            *output = argv[++i];
        } else if (info && a == "--info") {
            *info = true;
        } else if (input->empty() && !a.empty() && a[0] != '-') {
            *input = a;
        } else {
            std::fprintf(stderr, "%s\n", usage);
            return false;
        }
    }
    if (input->empty() || (output->empty() && !(info && *info))) {
        std::fprintf(stderr, "%s\n", usage);
        return false;
    }
    return true;
}
