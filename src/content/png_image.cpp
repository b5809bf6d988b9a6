/*
 * Converts between PNG bytes in memory and pictures made of palette indexes, with libpng doing the
 * coding. Decoding reads the header, refuses unsupported kinds and sizes, reads the rows into one
 * buffer and then maps pixels to indexes, either by checking the image's own colour table or by
 * looking up RGB values. Encoding goes straight from the indexes to an 8-bit palette image. Both
 * directions share an Io record that libpng hands back to the callbacks; it carries the input
 * position or output buffer and the error text. libpng errors arrive by longjmp, so the calls most
 * likely to fail sit in small helpers that arm setjmp and return false, and the caller then takes
 * the text from Io and frees the libpng structures.
 */
#include "content/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "base/pixels.h"

namespace {

// Everything libpng's error jump may cross is plain data: the C++ objects (rows, maps, strings)
// live in the callers, which only hand pointers down.
struct Io {
    // Reading uses data, size and at, with at never above size; writing uses sink alone. The
    // buffers belong to the caller of DecodePng or EncodePng and must outlive the libpng
    // structures.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    std::vector<uint8_t>* sink = nullptr;
    char message[160] = {};
};

// libpng requires that an error handler does not return. The text is copied into Io, cut to fit
// its 160 bytes, and the jump lands in whichever helper armed setjmp last.
void OnError(png_structp png, png_const_charp message) {
    Io* io = static_cast<Io*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Comparing with the bytes left, rather than adding count to at, cannot overflow, and at <= size
// keeps the subtraction from wrapping. With 10 bytes of which 8 are read, a request for 4 fails
// since 4 > 2.
void ReadBytes(png_structp png, png_bytep out, size_t count) {
    Io* io = static_cast<Io*>(png_get_io_ptr(png));
    if (count > io->size - io->at) png_error(png, "the file ends early");
    std::memcpy(out, io->data + io->at, count);
    io->at += count;
}

void WriteBytes(png_structp png, png_bytep data, size_t count) {
    Io* io = static_cast<Io*>(png_get_io_ptr(png));
    io->sink->insert(io->sink->end(), data, data + count);
}

void Flush(png_structp) {}

struct Header {
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
};

// A jump buffer is valid just while the function that called setjmp is still running, so this
// helper, ReadRows and WriteAll each arm their own before their first libpng call.
bool ReadHeader(png_structp png, png_infop info, Header* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    // The limits must be set before png_read_info, which checks the header against them and may
    // allocate memory for chunks; the second one caps such an allocation at 8 MiB.
    png_set_user_limits(png, 16384, 16384);  // the bitmap tools' limit
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->depth, &h->type, &h->interlace, nullptr, nullptr);
    return true;
}

// `rows` must hold one pointer for each image row, with room for a full decoded row behind it;
// libpng writes through them without knowing the buffer's size.
bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    (void)info;
    return true;
}

bool WriteAll(png_structp png, png_infop info, const Picture8& p, png_bytepp rows, png_colorp colours,
              png_bytep alpha) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    // The alpha table stops at the transparent index. PNG treats palette entries beyond the end of
    // tRNS as opaque, so the later colours need no alpha values.
    png_set_tRNS(png, info, alpha, kTransparentIndex + 1, nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

std::string Hex(uint8_t r, uint8_t g, uint8_t b) {
    // Eight bytes are exactly '#', six hex digits and the terminating zero.
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", r, g, b);
    return s;
}

std::string At(png_uint_32 x, png_uint_32 y) {
    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Squared RGB distance decides, and the strict comparison gives ties to the lowest index. The
// transparent index is passed over, since an opaque pixel mapped to it would vanish. bestDistance
// of -1 means no candidate has been seen yet.
int Nearest(const Rgb palette[256], uint8_t r, uint8_t g, uint8_t b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        if (i == kTransparentIndex) continue;
        const long dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& bytes, const Rgb palette[256], const PngReadOptions& options,
               Picture8* out, std::string* error) {
    *out = Picture8{};
    // The length test comes first because png_sig_cmp reads eight bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        *error = "not a PNG file";
        return false;
    }
    Io io;
    io.data = bytes.data();
    io.size = bytes.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // The structure may exist even though the info allocation failed, in which case it still
        // has to be freed.
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        *error = "out of memory";
        return false;
    }
    png_set_read_fn(png, &io, ReadBytes);
    Header h;
    // These containers live outside the helpers that setjmp returns into, so a longjmp skips none
    // of their destructors. From here on a failure fills `why` and falls through to the single
    // cleanup below.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    std::string why;
    size_t channels = 1;
    if (!ReadHeader(png, info, &h)) {
        why = io.message;
    } else if (int64_t{h.width} * h.height > kMaxPngPixels) {
        why = std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels is too large (at most " +
              std::to_string(kMaxPngPixels) + ")";
    } else if (h.interlace != PNG_INTERLACE_NONE) {
        why = "interlaced images are not accepted: save it without interlacing";
    } else if (h.depth == 16) {
        why = "16-bit images are not accepted: save it with 8 bits per channel";
    } else if (h.type == PNG_COLOR_TYPE_GRAY || h.type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        why = "grey images are not accepted: save it as indexed or RGB";
    } else if (h.type != PNG_COLOR_TYPE_PALETTE && h.type != PNG_COLOR_TYPE_RGB &&
               h.type != PNG_COLOR_TYPE_RGB_ALPHA) {
        why = "unsupported colour type";
    } else {
        // Packing unpacks 1-, 2- and 4-bit indexes to one byte a pixel. Without it the rows would
        // hold several pixels to a byte and the lookup by y * width + x would read the wrong ones.
        if (h.type == PNG_COLOR_TYPE_PALETTE && h.depth < 8) png_set_packing(png);
        channels = h.type == PNG_COLOR_TYPE_RGB ? 3 : h.type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
        pixels.resize(size_t(h.width) * h.height * channels);
        rows.resize(h.height);
        // The rows point into one contiguous buffer, which is why `pixels` must not be resized
        // after this.
        for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = pixels.data() + size_t(y) * h.width * channels;
        if (!ReadRows(png, info, rows.data())) why = io.message;
    }

    Picture8 pic;
    if (why.empty()) {
        pic.width = int32_t(h.width);
        pic.height = int32_t(h.height);
        pic.pixels.resize(size_t(h.width) * h.height);
        std::memcpy(pic.palette, palette, sizeof pic.palette);
    }
    if (why.empty() && h.type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp table = nullptr;
        int entries = 0;
        png_bytep alpha = nullptr;
        int alphas = 0;
        png_get_PLTE(png, info, &table, &entries);
        // The transparency chunk is optional; without it `alphas` stays 0 and all entries count as
        // opaque. Both tables belong to `info`, so they are used before it is destroyed.
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alpha, &alphas, nullptr);
        // The inner break leaves one row; the test of `why` in the outer condition is what ends
        // the whole scan at the first fault.
        for (png_uint_32 y = 0; y < h.height && why.empty(); ++y)
            for (png_uint_32 x = 0; x < h.width; ++x) {
                const int v = pixels[size_t(y) * h.width + x];
                // The alpha table may be shorter than the colour table: with 3 alphas, index 5 is
                // opaque.
                const int a = v < alphas ? alpha[v] : 255;
                if (v >= entries) {
                    why = At(x, y) + " has colour index " + std::to_string(v) +
                          ", beyond the image's colour table";
                    break;
                }
                // Transparency is settled before the colours are compared, so a fully transparent
                // entry may have whatever colour the editor gave it.
                if (a == 0) {
                    pic.pixels[size_t(y) * h.width + x] = kTransparentIndex;
                    continue;
                }
                const png_color& c = table[v];
                if (a != 255) {
                    why = At(x, y) + " is partly transparent (alpha " + std::to_string(a) + ")";
                    break;
                }
                // The comparison is made for entries that an opaque pixel uses; a differing entry
                // that no such pixel uses goes unnoticed.
                if (c.red != palette[v].red || c.green != palette[v].green || c.blue != palette[v].blue) {
                    why = At(x, y) + " has colour index " + std::to_string(v) + " " +
                          Hex(c.red, c.green, c.blue) + ", but the game palette's colour " +
                          std::to_string(v) + " is " +
                          Hex(palette[v].red, palette[v].green, palette[v].blue) +
                          ": the image's colour table is not the game palette";
                    break;
                }
                pic.pixels[size_t(y) * h.width + x] = uint8_t(v);
            }
    } else if (why.empty()) {
        // The lowest index of each colour; the transparent index only when no other has it.
        std::unordered_map<uint32_t, int> index;
        std::string listed;
        const auto key = [&](int i) {
            return uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 | palette[i].blue;
        };
        // Counting down lets a lower index overwrite a higher one with the same colour, so if 12
        // and 200 are equal, 12 remains. The emplace afterwards adds the transparent index without
        // replacing an existing entry.
        for (int i = 255; i >= 0; --i)
            if (i != kTransparentIndex) index[key(i)] = i;
        index.emplace(key(kTransparentIndex), kTransparentIndex);
        // Every pixel off the palette is listed (the first ones, then a count), so one run of the
        // tool shows the artist all there is to mend.
        constexpr int kListed = 20;
        int offPalette = 0;
        for (png_uint_32 y = 0; y < h.height && why.empty(); ++y)
            for (png_uint_32 x = 0; x < h.width; ++x) {
                // RGB and RGBA share this loop; `channels` is the step from pixel to pixel, 3 or
                // 4.
                const uint8_t* p = pixels.data() + (size_t(y) * h.width + x) * channels;
                const int a = channels == 4 ? p[3] : 255;
                uint8_t& dst = pic.pixels[size_t(y) * h.width + x];
                if (a == 0) {
                    dst = kTransparentIndex;
                    continue;
                }
                if (a != 255) {
                    why = At(x, y) + " is partly transparent (alpha " + std::to_string(a) + ")";
                    break;
                }
                const auto found = index.find(uint32_t(p[0]) << 16 | p[1] << 8 | p[2]);
                if (found != index.end()) {
                    dst = uint8_t(found->second);
                } else if (options.quantise) {
                    dst = uint8_t(Nearest(palette, p[0], p[1], p[2]));
                } else {
                    const int n = Nearest(palette, p[0], p[1], p[2]);
                    // The counter goes up for all off-palette pixels, also past the listing limit,
                    // so the remainder can be told: 25 of them give 20 lines and "5 more".
                    if (offPalette++ < kListed)
                        listed += (listed.empty() ? "" : "\n") + At(x, y) + " has colour " +
                                  Hex(p[0], p[1], p[2]) + ", which the game palette lacks (nearest: colour " +
                                  std::to_string(n) + " " +
                                  Hex(palette[n].red, palette[n].green, palette[n].blue) + ")";
                }
            }
        // A partly transparent pixel ends the scan and is then reported alone, in place of the
        // list gathered so far.
        if (why.empty() && offPalette > 0) {
            why = listed;
            if (offPalette > kListed)
                why += "\n... and " + std::to_string(offPalette - kListed) + " more pixels off the palette";
            why +=
                "\nto take the nearest colours, convert with `zbmp png --quantise`, or write `quantise` at "
                "the "
                "end of the sprite's line in its sheet list";
        }
    }
    // Success and failure both come through here once the structures exist; `why` already has its
    // own copy of the error text.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!why.empty()) {
        *error = why;
        return false;
    }
    *out = std::move(pic);
    return true;
}

bool EncodePng(const Picture8& picture, std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    // Requiring the pixel count to equal width times height keeps the row pointers built below
    // inside the buffer.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) {
        *error = "the picture has no pixels";
        return false;
    }
    Io io;
    io.sink = out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        *error = "out of memory";
        return false;
    }
    png_set_write_fn(png, &io, WriteBytes, Flush);
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {picture.palette[i].red, picture.palette[i].green, picture.palette[i].blue};
    // One entry for each index up to and including the transparent one: all 255 except the last,
    // which is 0.
    png_byte alpha[kTransparentIndex + 1];
    std::memset(alpha, 255, sizeof alpha);
    alpha[kTransparentIndex] = 0;
    std::vector<png_bytep> rows(size_t(picture.height));
    // png_write_image takes non-const row pointers, hence the cast; the picture itself stays const
    // for the caller.
    for (int32_t y = 0; y < picture.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(picture.pixels.data() + size_t(y) * size_t(picture.width));
    const bool ok = WriteAll(png, info, picture, rows.data(), colours, alpha);
    png_destroy_write_struct(&png, &info);
    // The sink may already hold the start of a file when an error strikes, so it is emptied
    // instead of leaving a truncated PNG with the caller.
    if (!ok) {
        *error = io.message;
        out->clear();
    }
    return ok;
}
