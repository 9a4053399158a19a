// giflib's side of the frame dump comparison: the same files as `gifdump frames FILE DIR` writes, made with
// giflib, so that the two whole commands can be timed against each other on one input.
//
//   gif_framedump FILE DIR      every frame's own pixels as DIR/frame-NNN.pam (RGBA through the frame's
//                               colour table, alpha 0 for its transparent index), as gifdump frames does
//
// The files are written with stdio, each straight under its name. Links giflib, which bench/CMakeLists.txt
// adds to this program.
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gif_framedump FILE DIR\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        std::fprintf(stderr, "gif_framedump: %s: %s\n", argv[1], GifErrorString(gif ? gif->Error : error));
        return 1;
    }
    const std::string dir = argv[2];
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> rgba;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const int width = image.ImageDesc.Width, height = image.ImageDesc.Height;
        if (width <= 0 || height <= 0)
            continue;
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        uint8_t table[256][4];
        for (int c = 0; c < 256; ++c) {
            const bool known = map && c < map->ColorCount;
            table[c][0] = known ? map->Colors[c].Red : 0;
            table[c][1] = known ? map->Colors[c].Green : 0;
            table[c][2] = known ? map->Colors[c].Blue : 0;
            table[c][3] = c == gcb.TransparentColor ? 0 : 255;
        }
        rgba.resize(size_t(width) * size_t(height) * 4);
        for (size_t p = 0; p < size_t(width) * size_t(height); ++p)
            std::memcpy(&rgba[p * 4], table[image.RasterBits[p]], 4);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%03d.pam", i);
        std::FILE* out = std::fopen((dir + name).c_str(), "wb");
        if (!out) {
            std::perror(name + 1);
            return 1;
        }
        std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width,
                     height);
        std::fwrite(rgba.data(), 1, rgba.size(), out);
        if (std::fclose(out) != 0) {
            std::perror(name + 1);
            return 1;
        }
    }
    DGifCloseFile(gif, &error);
    return 0;
}
