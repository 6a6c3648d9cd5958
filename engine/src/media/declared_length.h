// The length a container's header declares where the file holds less than
// it: libavformat states only what a cut WAV, W64, ASF or PCM CAF still holds, so
// that neither the probe nor the job could tell the file was cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orv {

// Reads n bytes of the file at offset; false when they are not all there.
using ReadAt = std::function<bool(int64_t offset, uint8_t* buffer, size_t n)>;

// What the header of a file of `fileSize` bytes in the demuxer `format`
// declares, µs, where that is more than the file holds: a WAV's (RF64's)
// or W64's data size, an ASF's play duration, a CAF's data size in packets
// of a constant size. 0 when the header declares
// no more than the file holds (the demuxer's own length stands), declares
// nothing (a size of 0 or all ones, which a recorder never wrote, or a
// CAF's -1: the data goes to the end of the file), or is another format.
uint64_t declaredLengthUs(const char* format, int64_t fileSize, const ReadAt& read);

// Whether a Matroska (WebM) holds no Cues, its index: its muxer wrote it
// where it could not seek back (a pipe), so its header states only what it
// was told beforehand (the source's length, a first loop's), never what it
// wrote. Reads the top-level elements up to the first Cluster, and the
// SeekHead's entries. False for a file that is no Matroska.
bool matroskaUnindexed(const ReadAt& read);

// Whether 13 bytes begin an FLV file: its signature, version 1, no flags
// but sound and pictures, a header of 9 bytes and a first tag size of 0.
constexpr int kFlvFileHeader = 13;
bool flvFileHeader(const uint8_t* b);

// Where the FLV file after the one that begins at byte `from` begins, in
// a file of `fileSize` bytes: its tags are walked, their headers alone
// read, to one that is an FLV file header. -1 when none follows, or the
// tags break off before one does.
int64_t flvNextFile(int64_t from, int64_t fileSize, const ReadAt& read);

// Whether an FLV of `fileSize` bytes holds recordings joined end to end
// (`cat a.flv b.flv`): a second FLV file header after the first file's
// tags. Its header states the first recording's length alone, whatever
// the later ones' clocks tell. Where the first file's onMetaData states
// its size, a header there tells; else its tags are walked. False for a
// file that is no FLV.
bool flvJoined(int64_t fileSize, const ReadAt& read);

} // namespace orv
