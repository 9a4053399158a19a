#pragma once
// The files a tool writes go through vcl::SaveFileSafely, as every save of the libraries does: a target that
// is no regular file (a FIFO nobody reads, a device, a folder) is refused at once with "It is not a regular
// file." instead of waiting on it, and a run that fails or is killed half way leaves the old file (or none),
// never half a new one. ssReplaceOnly: a tool's outputs can be made again, so nothing waits for the disk.
#include "platform/vcl/Streams.h"

#include <cstdint>
#include <string>

namespace tools {

// Writes BYTES as the whole of the file PATH; raises the save's exception (EFCreateError, EWriteError).
inline void SaveToolFile(const std::string& path, const std::string& bytes) {
    vcl::SaveFileSafely(path, [&](vcl::TStream& out) { out.WriteBuffer(bytes.data(), int32_t(bytes.size())); },
                        vcl::ssReplaceOnly);
}

// A binary PPM (P6) of WIDTH x HEIGHT pixels whose rows ROW(y) hold blue, green, red (24 bits a pixel).
template <class Row> std::string BgrRowsToPpm(int32_t width, int32_t height, Row row) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t header = ppm.size();
    ppm.resize(header + size_t(width) * size_t(height) * 3);
    char* out = ppm.data() + header;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* bgr = row(y);
        for (int32_t x = 0; x < width; ++x, out += 3) {
            out[0] = char(bgr[3 * x + 2]);
            out[1] = char(bgr[3 * x + 1]);
            out[2] = char(bgr[3 * x]);
        }
    }
    return ppm;
}

} // namespace tools
