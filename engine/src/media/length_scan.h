// The length of a source whose header tells none, or only a guess from its
// bit rate: its packets read to the end, without decoding. A stream
// written as it arrived (a browser's camera or screen recording) carries
// no duration and no index; a VBR MP3 without a Xing header or an ADTS AAC
// file has its length guessed from its first frames, seconds off either
// way.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace orv {

// Reads path with its own demuxer context (the caller's stays where it
// is) and answers the end of its last sound or picture packet less the
// first one's start, µs; 0 when no packet tells its time. `interrupt`
// ends the read (the caller's abort). Answers of unchanged files are kept,
// so the probe, the job and the player each pay for one read at most.
uint64_t scanLengthUs(const std::string& path, const AVInputFormat* format, const AVIOInterruptCB& interrupt);

} // namespace orv
