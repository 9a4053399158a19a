/*
 * Reads the header facts of a WAVE or MP3 file into TWaveReader's fields, choosing the reader by
 * the upper-cased extension; any other extension leaves the fields at their defaults. ReadWave
 * walks the RIFF chunks to find "fmt " and "data" and decodes the format fields. For MPEG data
 * inside a WAVE file it also calls ReadMPEG, then restores the WAVE's own tag and data range.
 * ReadMPEG takes rate, duration, frame size and frame count from TMPEGaudio. The constructor
 * finally derives Duration from SampleCount when neither reader set it.
 */
#include "swf/SoundReader.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"
#include "swf/MPEGaudio.h"

#include <cmath>
#include <cstring>

namespace swf {

namespace {

// Little-endian: the bytes 44 AC 00 00 give 0xAC44 = 44100.
uint32_t WaveDWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t WaveWord(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A dot counts only after the last slash, so "dir.v/file" has no extension, while "a.wav" gives
// ".WAV". Only ASCII letters are upper-cased.
std::string WaveExtension(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return ext;
}

} // namespace

TWaveReader::TWaveReader(const std::string& fileName) {
    const std::string ext = WaveExtension(fileName);
    if (ext == ".MP3")
        ReadMPEG(fileName, false);
    else if (ext == ".WAV")
        ReadWave(fileName);
    // For example, 88200 samples at 44100 a second give 2.0 s.
    if (Duration == 0 && SamplesPerSec > 0)
        Duration = double(SampleCount) / SamplesPerSec;
}

void TWaveReader::ReadWave(const std::string& fileName) {
    vcl::TFileStream file(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    const int64_t fileSize = file.GetSize();
    uint8_t head[12];
    if (fileSize < 12 || file.Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        throw vcl::EReadError("Not a WAVE file: " + fileName);
    // The RIFF chunk may claim more than the file holds; the walk stops at whichever ends first.
    const int64_t end = std::min<int64_t>(fileSize, 8 + int64_t(WaveDWord(head + 4)));
    int64_t pos = 12;
    bool haveFmt = false, haveData = false;
    uint8_t format[40] = {};
    // The walk ends once both chunks are found; a second "fmt " or "data" chunk is ignored.
    while (pos + 8 <= end && !(haveFmt && haveData)) {
        uint8_t chunk[8];
        file.SetPosition(pos);
        file.ReadBuffer(chunk, 8);
        const int64_t size = WaveDWord(chunk + 4);
        const int64_t body = pos + 8;
        // Checked against the real file size, not end, so a chunk that fits the file but overruns
        // a short RIFF size is still accepted.
        if (size > fileSize - body)
            throw vcl::EReadError("A WAVE chunk runs past the end of the file: " + fileName);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFmt) {
            if (size < 16)
                throw vcl::EReadError("The WAVE format chunk is too short: " + fileName);
            // At most 40 bytes are kept, enough for the extensible layout; the rest of a longer
            // chunk is skipped by pos.
            file.ReadBuffer(format, int32_t(std::min<int64_t>(size, sizeof format)));
            FmtOffset = uint32_t(body);
            FmtSize = uint32_t(size);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            DataOffset = uint32_t(body);
            DataSize = uint32_t(size);
            haveData = true;
        }
        // Chunks are padded to an even length.
        pos = body + size + (size & 1);
    }
    if (!haveFmt || !haveData)
        throw vcl::EReadError(std::string("The WAVE file has no ") + (haveFmt ? "\"data\"" : "\"fmt \"") +
                              " chunk: " + fileName);
    FormatTag = WaveWord(format);
    Channels = WaveWord(format + 2);
    SamplesPerSec = WaveDWord(format + 4);
    // Offset 14 follows the byte rate at 8 and the block align at 12.
    BitsPerSample = WaveWord(format + 14);
    // An extensible format names the real one in the first two bytes of its sub-format.
    if (FormatTag == wfExtensible && FmtSize >= 40)
        FormatTag = WaveWord(format + 24);
    // MPEG formats may state 0 bits per sample, so only they pass with it.
    if (Channels == 0 || (BitsPerSample == 0 && FormatTag != wfMPEG && FormatTag != wfMPEGLayer3))
        throw vcl::EReadError("The WAVE file has no channels or no bits per sample: " + fileName);
    if (BitsPerSample > 0)
        SampleCount = static_cast<uint32_t>(uint64_t(DataSize) * 8 / (uint64_t(BitsPerSample) * Channels));
    if (FormatTag == wfMPEG || FormatTag == wfMPEGLayer3) {
        // ReadMPEG sets FormatTag to wfMP3File and reads the whole file by name. Saving these
        // values keeps the WAVE's tag and data chunk range as the result.
        const uint32_t offset = DataOffset, size = DataSize;
        const uint16_t tag = FormatTag;
        ReadMPEG(fileName, true);
        FormatTag = tag;
        DataOffset = offset;
        DataSize = size;
    }
}

void TWaveReader::ReadMPEG(const std::string& fileName, bool inWave) {
    // The MPEG reader only tells whether it read: a file that cannot be opened at all (missing, a folder, a
    // FIFO, a device) is refused first with the open's own reason.
    { vcl::TFileStream probe(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite); }
    TMPEGaudio mpeg;
    if (!mpeg.ReadFromFile(fileName))
        throw vcl::EReadError("Cannot read the MPEG audio file " + fileName);
    FormatTag = wfMP3File;
    // Without a frame only FormatTag changes; inside a WAVE file the other fields keep the values
    // ReadWave set.
    if (!mpeg.Frame.Found)
        return;
    // Mode 3 is mono; every other mode counts as two channels.
    Channels = mpeg.Frame.ModeID == 3 ? 1 : 2;
    SamplesPerSec = static_cast<uint32_t>(mpeg.GetSampleRate());
    BitsPerSample = 16;
    Duration = mpeg.GetDuration();
    SampleCount = static_cast<uint32_t>(std::nearbyint(SamplesPerSec * Duration));
    MP3FrameSize = mpeg.Frame.Size;
    MP3BitRate = static_cast<uint16_t>(mpeg.GetBitRate());
    SamplesPerMP3Frame = static_cast<uint16_t>(MPEGSamplesPerFrame(mpeg.Frame));
    MPEGLayer = mpeg.Frame.LayerID;
    // Inside a WAVE file the data range stays the "data" chunk's.
    if (!inWave) {
        DataOffset = static_cast<uint32_t>(mpeg.GetDataStart());
        DataSize = static_cast<uint32_t>(mpeg.GetDataSize());
    }
    uint32_t frames = mpeg.GetFrameCount();
    // This caps the count by whole frames the file can hold: a 10000-byte file of 418-byte frames
    // allows 23.
    if (MP3FrameSize > 0)
        frames = std::min<uint32_t>(frames, uint32_t(mpeg.FileLength / MP3FrameSize));
    // The count is clamped to fit the 16-bit field.
    MP3FrameCount = static_cast<uint16_t>(std::min<uint32_t>(frames, 0xFFFF));
}

} // namespace swf
