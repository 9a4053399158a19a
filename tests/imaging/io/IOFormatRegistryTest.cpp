/*
 * Checks the format registry: the table BuildFormatRegistry fills, lookups by id and by extension
 * in any case, detection of a stream's format from its current position, an entry registered at
 * run time, detection of files with and without their extension, and each entry's read and write
 * filters. Nearly every test builds the registry first; one frees and rebuilds it, which drops the
 * entry it registered. The helpers make sample bytes in memory, and Detect also checks that
 * detection leaves the stream where it found it.
 */
#include "imaging/io/IOFormatRegistry.h"

#include "Formats2TestUtil.h"
#include "imaging/io/JpegFilter.h"
#include "imaging/io/PngFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace imaging;
using namespace formats2test;

namespace {

// An 8 x 8 24-bit bitmap run through the JPEG encoder into memory, giving a real JPEG stream for
// the detection samples and for a file with the wrong extension.
Bytes EncodedJpeg() {
    TRun run;
    run.Bitmap.Allocate(8, 8, ikbf24Bit);
    vcl::TMemoryStream out;
    EncodeBitmapToJpeg(&out, &run.Bitmap, run.Params, run.Progress);
    return StreamBytes(out);
}

// The same for PNG with a 2 x 2 bitmap; the encoder's last argument is passed as nullptr.
Bytes EncodedPng() {
    TRun run;
    run.Bitmap.Allocate(2, 2, ikbf24Bit);
    vcl::TMemoryStream out;
    EncodeBitmapToPng(&out, &run.Bitmap, run.Params, run.Progress, nullptr);
    return StreamBytes(out);
}

// An icon directory of one 1 x 1 two-colour image: a 6-byte header (reserved 0, the given type,
// count 1), one 16-byte entry ending in the data size 48 and offset 22, then zeros up to 22 + 48 =
// 70 bytes so the data the entry points at exists. Type 1 is found as an icon, 2 as a cursor.
Bytes IconDirectory(int type) {
    Bytes b;
    Append(b, {0, 0, type, 0, 1, 0});
    Append(b, {1, 1, 2, 0, 1, 0, 1, 0});
    AppendDWord(b, 48);
    AppendDWord(b, 22);
    b.resize(22 + 48, 0);
    return b;
}

// Puts zeros before the data; a JPEG after 60 zero bytes is still found, after 120 it is not.
Bytes WithZeros(size_t zeros, const Bytes& data) {
    Bytes b(zeros, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Runs FindStreamFormat on a read-only stream over the bytes from the given position, and fails
// the current test if detection leaves the stream anywhere else.
int32_t Detect(const Bytes& data, int64_t position = 0) {
    vcl::TReadOnlyMemoryStream stream(data.data(), int64_t(data.size()));
    stream.SetPosition(position);
    const int32_t id = FindStreamFormat(&stream);
    EXPECT_EQ(stream.GetPosition(), position);
    return id;
}

// A file in the temp directory, named with the process id so parallel runs don't share it, written
// at construction and removed at destruction; the name's extension matters to FindFileFormat.
struct TTempFile {
    std::string Path;
    TTempFile(const std::string& name, const Bytes& data) {
        Path = (std::filesystem::temp_directory_path() /
                ("lw-registry-" + std::to_string(::getpid()) + "-" + name))
                   .string();
        std::ofstream(Path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    }
    ~TTempFile() { std::filesystem::remove(Path); }
};

// The detector of the run-time entry: true only when four bytes can be read and they are "LWX!";
// it moves the stream and leaves restoring the position to the registry, which Detect checks.
bool SignatureDetected(vcl::TStream* stream) {
    uint8_t b[4] = {};
    const bool hit = stream->Read(b, 4) == 4 && std::memcmp(b, "LWX!", 4) == 0;
    return hit;
}

} // namespace

// TIFF has five extensions and TGA's sixth (index 5) is PIX; an index past the end, the unknown id
// 99 or id 0 give an empty string, a zero count or null, and the ICO entry has no writer.
TEST(IOFormatRegistry, EntriesAndExtensions) {
    BuildFormatRegistry();
    EXPECT_EQ(FormatExtensionCount(ikfTiff), 5);
    EXPECT_EQ(FormatExtensionAt(ikfTga, 5), "PIX");
    EXPECT_EQ(FormatExtensionAt(ikfTga, 6), "");
    EXPECT_EQ(FormatExtensionAt(99, 0), "");
    EXPECT_EQ(FormatExtensionCount(99), 0);
    ASSERT_NE(FindFormatEntryByExtension("TiFf"), nullptr);
    EXPECT_EQ(FindFormatEntryByExtension("TiFf")->FormatId, ikfTiff);
    EXPECT_EQ(FindFormatEntryByExtension("jpe")->FormatId, ikfJpeg);
    EXPECT_EQ(FindFormatEntryByExtension("j2c")->FormatId, ikfJ2k);
    EXPECT_EQ(FindFormatEntryByExtension("xyz"), nullptr);
    EXPECT_EQ(FindFormatEntryByExtension(""), nullptr);
    ASSERT_NE(FindFormatEntryById(ikfPnm), nullptr);
    EXPECT_EQ(FindFormatEntryById(ikfPnm)->Description, "Portable Pixmap, GreyMap, BitMap");
    EXPECT_EQ(FindFormatEntryById(ikfIco)->Write, nullptr);
    EXPECT_EQ(FindFormatEntryById(0), nullptr);
}

namespace {

// One detection sample: a name for failure messages, its bytes, and the format id expected
// (ikfUnknown for near misses).
struct TDetectCase {
    const char* name;
    Bytes data;
    int32_t id;
};

// One sample of every format the probes know, and near misses.
std::vector<TDetectCase> DetectionCases() {
    // A PCX header: manufacturer byte 0x0A and version 5, in 129 bytes; the copy with version 6 is
    // not accepted.
    Bytes pcx(129, 0);
    pcx[0] = 0x0A;
    pcx[1] = 0x05;
    Bytes pcx6 = pcx;
    pcx6[1] = 0x06;
    // An uncompressed true-colour TGA: image type 2 at byte 2, width 1 and height 1 at bytes 12
    // and 14, 24 bits per pixel at byte 16, then one three-byte pixel.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3};
    const Bytes jpeg = EncodedJpeg();
    // The near misses mark the limits: the GIF sample needs more than 10 bytes in all, version 6
    // is not taken as PCX, and zeros before a JPEG are skipped only up to some count between 60
    // and 120.
    return {
        {"JPEG block header", ToBytes(std::string("JFIF\0\0\0\0\0\0\0\0\0", 13)), ikfJpeg},
        {"GIF", ToBytes("GIF89a........"), ikfGif},
        {"GIF of 10 bytes", ToBytes("GIF89a...."), ikfUnknown},
        {"PCX block header", ToBytes(std::string("PCX2\0\0\0\0\0\0\0\0\0", 13)), ikfPcx},
        {"BMP", ToBytes("BM.............."), ikfBmp},
        {"PCX version 5", pcx, ikfPcx},
        {"PCX version 6", pcx6, ikfUnknown},
        {"TIFF", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0}, ikfTiff},
        {"PNG", EncodedPng(), ikfPng},
        {"icon", IconDirectory(1), ikfIco},
        {"cursor", IconDirectory(2), ikfCur},
        {"TGA", tga, ikfTga},
        {"PNM", ToBytes("P6 1 1 255\n\1\2\3"), ikfPnm},
        {"JPEG", jpeg, ikfJpeg},
        {"JPEG after 60 zero bytes", WithZeros(60, jpeg), ikfJpeg},
        {"JPEG after 120 zero bytes", WithZeros(120, jpeg), ikfUnknown},
        {"JP2", Bytes{0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A, 0}, ikfJp2},
        {"J2K", Bytes{0xFF, 0x4F, 0xFF, 0x51, 0, 0}, ikfJ2k},
        {"nothing", Bytes{}, ikfUnknown},
        {"text", ToBytes("just some text"), ikfUnknown},
    };
}

} // namespace

TEST(IOFormatRegistry, DetectionTable) {
    BuildFormatRegistry();
    const std::vector<TDetectCase> cases = DetectionCases();
    for (const auto& c : cases)
        EXPECT_EQ(Detect(c.data), c.id) << c.name;

    // Probes look only after the position: a signature that ends early there is no match.
    Bytes prefixed = ToBytes("....GIF8");
    // Only "GIF8" follows position 4, which is not enough for a GIF match.
    EXPECT_EQ(Detect(prefixed, 4), ikfUnknown);
    Bytes prefixedGif = ToBytes("....GIF89a........");
    // With the full sample after the same four bytes the GIF is found, so the probe starts at the
    // position.
    EXPECT_EQ(Detect(prefixedGif, 4), ikfGif);
}

// Behind 300 bytes of other data (which makes every size condition on the whole stream true) each sample is
// found from its position; cut short there, it is found as itself or not at all, never as another format:
// the probes compare only the bytes they actually read after the position.
TEST(IOFormatRegistry, ProbesSeeOnlyTheBytesAfterThePosition) {
    // The lead is built from 15-byte pieces of GIF, BMP, TIFF, JPEG and PCX signature bytes and
    // cut to 300, so a probe that read from the stream's start instead of the position would find
    // the wrong format.
    BuildFormatRegistry();
    Bytes lead;
    while (lead.size() < 300)
        Append(lead, {'G', 'I', 'F', '8', '9', 'a', 'B', 'M', 'I', 'I', 0xFF, 0xD8, 0xFF, 0x0A, 0x05});
    lead.resize(300);
    for (const TDetectCase& c : DetectionCases()) {
        // Near misses are skipped: they are meant to be found as nothing.
        if (c.id == ikfUnknown)
            continue;
        Bytes data = lead;
        data.insert(data.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(Detect(data, int64_t(lead.size())), c.id) << c.name;
        // Every shorter prefix of the sample, from 0 bytes up to one byte short, must give the
        // sample's own format or ikfUnknown.
        for (size_t cut = 0; cut < c.data.size(); ++cut) {
            data.resize(lead.size() + cut);
            const int32_t id = Detect(data, int64_t(lead.size()));
            EXPECT_TRUE(id == c.id || id == ikfUnknown) << c.name << " cut to " << cut << ": " << id;
        }
    }
}

// An entry registered after the built-in ones lands at index 14, its 100-character description is
// cut to 80, its extensions are found in any case, and its detector runs before the built-in
// probes: bytes that start with LWX! and go on as a GIF are found as 77.
TEST(IOFormatRegistry, RegisteredDetectorsComeFirst) {
    BuildFormatRegistry();
    TIKFormatEntry entry;
    entry.FormatId = 77;
    entry.Description = std::string(100, 'd');
    entry.Extensions = "LWX;LWY";
    entry.Detect = SignatureDetected;
    const int32_t index = RegisterFormatEntry(entry);
    EXPECT_EQ(index, 14);
    EXPECT_EQ(FindFormatEntryById(77)->Description.size(), 80u);
    EXPECT_EQ(FindFormatEntryByExtension("lwy")->FormatId, 77);
    EXPECT_EQ(Detect(ToBytes("LWX!GIF89a........")), 77);
    EXPECT_EQ(Detect(ToBytes("GIF89a........")), ikfGif);
    FreeFormatRegistry();
    // After FreeFormatRegistry even built-in ids are not found; a new build brings them back but
    // not the run-time entry.
    EXPECT_EQ(FindFormatEntryById(ikfGif), nullptr);
    BuildFormatRegistry();
    EXPECT_EQ(FindFormatEntryById(77), nullptr);
    EXPECT_NE(FindFormatEntryById(ikfGif), nullptr);
}

// With the second argument true the extension takes part: an icon directory in a .cur file is
// reported as a cursor, PNG bytes named .bmp as unknown, and a gray PNM named .PGM as PNM; with
// false the bytes alone decide. A missing file or an empty path gives ikfUnknown.
TEST(IOFormatRegistry, FileFormatAndItsExtension) {
    BuildFormatRegistry();
    const TTempFile icon("icon.cur", IconDirectory(1));
    const TTempFile png("image.bmp", EncodedPng());
    const TTempFile jpeg("photo.png", EncodedJpeg());
    const TTempFile gray("gray.PGM", ToBytes("P5 1 1 255\n\x7f"));
    EXPECT_EQ(FindFileFormat(icon.Path, true), ikfCur);
    EXPECT_EQ(FindFileFormat(icon.Path, false), ikfIco);
    EXPECT_EQ(FindFileFormat(png.Path, true), ikfUnknown);
    EXPECT_EQ(FindFileFormat(png.Path, false), ikfPng);
    EXPECT_EQ(FindFileFormat(jpeg.Path, false), ikfJpeg);
    EXPECT_EQ(FindFileFormat(gray.Path, true), ikfPnm);
    EXPECT_EQ(FindFileFormat(icon.Path + ".missing", false), ikfUnknown);
    EXPECT_EQ(FindFileFormat("", false), ikfUnknown);
}

// A file is found as the same bytes in memory are, though its probes see its first 4 KB from one read: the
// samples alone, followed by 5,000 zero bytes (probes that look past the first 4 KB, at the end, or at a size
// that differs), a TGA whose footer lies past them, and the imaging fixtures.
TEST(IOFormatRegistry, FileFoundAsItsBytesAre) {
    // Each sample is written alone and again with 5000 zero bytes after it; file detection must
    // give what Detect gives on the same bytes.
    BuildFormatRegistry();
    std::vector<std::pair<std::string, Bytes>> files;
    for (const TDetectCase& c : DetectionCases()) {
        files.emplace_back(c.name, c.data);
        Bytes padded = c.data;
        padded.resize(padded.size() + 5000, 0);
        files.emplace_back(std::string(c.name) + " and 5000 zero bytes", padded);
    }
    // A 40 x 40 24-bit TGA: 18-byte header, 4800 bytes of pixels, then the 26-byte TGA 2.0 footer
    // (two zero offsets, the signature and a closing zero), 4844 bytes in all, so the footer lies
    // past the first 4096 bytes.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 40, 0, 24, 0};
    tga.resize(18 + 40 * 40 * 3, 0x55);
    Append(tga, {0, 0, 0, 0, 0, 0, 0, 0});
    for (const char c : std::string("TRUEVISION-XFILE."))
        tga.push_back(uint8_t(c));
    tga.push_back(0);
    EXPECT_EQ(Detect(tga), ikfTga);
    files.emplace_back("TGA with a footer", tga);
    // Every file in the imaging/io fixtures directory under LOOMWICK_TEST_DATA is added as read.
    const std::filesystem::path fixtures = std::filesystem::path(LOOMWICK_TEST_DATA) / "imaging" / "io";
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(entry.path().filename().string(),
                           Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // Each is written as probe.bin and detected with the extension ignored; the result must equal
    // Detect on the same bytes in memory.
    for (const auto& [name, data] : files) {
        const TTempFile file("probe.bin", data);
        EXPECT_EQ(FindFileFormat(file.Path, false), Detect(data)) << name;
    }
}

TEST(IOFormatRegistry, EntriesReadAndWriteThroughTheirFilters) {
    BuildFormatRegistry();
    // A PIX file is a Targa file.
    const Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20, 3, 2, 1};
    TRun run;
    vcl::TReadOnlyMemoryStream stream(tga.data(), int64_t(tga.size()));
    // The PIX extension's entry reads the bytes as TGA; descriptor byte 0x20 and the stored pixel
    // B, G, R = 3, 2, 1 give RGB 0x010203 at (0, 0).
    FindFormatEntryByExtension("pix")->Read(&stream, &run.Bitmap, run.Params, run.Progress, ikrmImage);
    ASSERT_FALSE(run.Failed());
    EXPECT_EQ(Rgb(run.Bitmap, 0, 0), 0x010203u);

    // Every entry with a writer writes what its reader reads back.
    for (int32_t id = ikfTiff; id <= ikfJ2k; ++id) {
        // Ids from ikfTiff to ikfJ2k are taken as one contiguous range, each with an entry.
        const TIKFormatEntry* entry = FindFormatEntryById(id);
        ASSERT_NE(entry, nullptr);
        // Entries with no writer, or with NoFormatWrite, are left out.
        if (!entry->Write || entry->Write == NoFormatWrite)
            continue;
        TRun source;
        source.Bitmap.Allocate(3, 2, ikbf24Bit);
        source.Bitmap.Fill(0x00FF00);
        vcl::TMemoryStream out;
        entry->Write(&out, &source.Bitmap, source.Params, source.Progress);
        ASSERT_FALSE(source.Failed()) << entry->Description;
        // The written bytes must be detected as the entry's own format before they are read back
        // as 3 x 2.
        EXPECT_EQ(Detect(StreamBytes(out)), id) << entry->Description;
        // Rewound before reading, as writing leaves the stream at its end.
        out.SetPosition(0);
        TRun back;
        entry->Read(&out, &back.Bitmap, back.Params, back.Progress, ikrmImage);
        ASSERT_FALSE(back.Failed()) << entry->Description;
        EXPECT_EQ(back.Bitmap.Width(), 3) << entry->Description;
        EXPECT_EQ(back.Bitmap.Height(), 2) << entry->Description;
    }

    // Formats without a filter report failure and write nothing.
    TRun metafile;
    vcl::TMemoryStream empty;
    // The WMF entry, read from an empty stream, must report failure.
    FindFormatEntryById(ikfWmf)->Read(&empty, &metafile.Bitmap, metafile.Params, metafile.Progress,
                                      ikrmImage);
    EXPECT_TRUE(metafile.Failed());
}
