#include "media/declared_length.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

extern "C" {
#include <libavutil/intfloat.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
}

namespace orv {
namespace {

// Sizes beyond this are no size a file has.
constexpr uint64_t kMostBytes = uint64_t(1) << 60;
// Longer is no length a file has (a year is 2^45 µs).
constexpr int64_t kMostUs = int64_t(1) << 50;
// How many chunks or objects are walked before the data: a header of more
// is damage.
constexpr int kMostChunks = 256;

// The length of `bytes` of sound at `bytesPerSecond`, when they reach
// past the file's end.
uint64_t pastTheEnd(int64_t dataStart, uint64_t bytes, uint32_t bytesPerSecond, int64_t fileSize)
{
    if (bytes == 0 || bytes >= kMostBytes || bytesPerSecond == 0 || dataStart + int64_t(bytes) <= fileSize)
        return 0;
    const int64_t us = av_rescale(int64_t(bytes), 1000000, bytesPerSecond);
    return us > 0 && us < kMostUs ? uint64_t(us) : 0;
}

// RIFF chunks: a four-letter id, a 32-bit size, the body padded to even.
// RF64 and BW64 give the data's size in a ds64 chunk, the data chunk's own
// size then all ones.
uint64_t wavDeclaredUs(int64_t fileSize, const ReadAt& read)
{
    uint8_t b[28];
    if (!read(0, b, 12) || std::memcmp(b + 8, "WAVE", 4) != 0)
        return 0;
    const bool rf64 = std::memcmp(b, "RF64", 4) == 0 || std::memcmp(b, "BW64", 4) == 0;
    uint64_t ds64Bytes = 0;
    uint32_t bytesPerSecond = 0;
    int64_t pos = 12;
    for (int n = 0; n < kMostChunks && read(pos, b, 8); ++n) {
        const uint32_t size = AV_RL32(b + 4);
        const int64_t body = pos + 8;
        if (std::memcmp(b, "ds64", 4) == 0 && read(body, b + 8, 16))
            ds64Bytes = AV_RL64(b + 16);
        else if (std::memcmp(b, "fmt ", 4) == 0 && read(body, b + 8, 12))
            bytesPerSecond = AV_RL32(b + 16);
        else if (std::memcmp(b, "data", 4) == 0) {
            uint64_t bytes = size;
            if (size == 0xFFFFFFFFu)
                bytes = rf64 ? ds64Bytes : 0;
            if (bytes == UINT64_MAX)
                bytes = 0;
            return pastTheEnd(body, bytes, bytesPerSecond, fileSize);
        }
        pos = body + int64_t(size) + (size & 1);
    }
    return 0;
}

// Wave64: chunks named by GUIDs whose first four bytes are the RIFF ids,
// a 64-bit size that counts the chunk's own 24 bytes, bodies padded to 8.
uint64_t w64DeclaredUs(int64_t fileSize, const ReadAt& read)
{
    uint8_t b[40];
    if (!read(0, b, 40) || std::memcmp(b, "riff", 4) != 0 || std::memcmp(b + 24, "wave", 4) != 0)
        return 0;
    uint32_t bytesPerSecond = 0;
    int64_t pos = 40;
    for (int n = 0; n < kMostChunks && read(pos, b, 24); ++n) {
        const uint64_t size = AV_RL64(b + 16);
        if (size < 24 || size >= kMostBytes)
            return 0;
        const int64_t body = pos + 24;
        if (std::memcmp(b, "fmt ", 4) == 0 && read(body, b + 24, 12))
            bytesPerSecond = AV_RL32(b + 32);
        else if (std::memcmp(b, "data", 4) == 0)
            return pastTheEnd(body, size - 24, bytesPerSecond, fileSize);
        pos += int64_t((size + 7) & ~uint64_t(7));
    }
    return 0;
}

// ASF: the header object holds the file properties object, which states
// the file's size and its play duration (100 ns units, the preroll in ms
// included); a broadcast file states neither.
uint64_t asfDeclaredUs(int64_t fileSize, const ReadAt& read)
{
    static const uint8_t header[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static const uint8_t properties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                           0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    uint8_t b[104];
    if (!read(0, b, 30) || std::memcmp(b, header, 16) != 0)
        return 0;
    const uint64_t headerSize = AV_RL64(b + 16);
    int64_t pos = 30;
    for (int n = 0; n < kMostChunks && uint64_t(pos) + 24 <= headerSize && read(pos, b, 24); ++n) {
        const uint64_t size = AV_RL64(b + 16);
        if (size < 24 || size >= kMostBytes)
            return 0;
        if (std::memcmp(b, properties, 16) == 0) {
            if (!read(pos + 24, b + 24, 80))
                return 0;
            const uint64_t declaredSize = AV_RL64(b + 40);
            const uint64_t play = AV_RL64(b + 64); // 100 ns
            const uint64_t preroll = AV_RL64(b + 80); // ms
            const bool broadcast = (AV_RL32(b + 88) & 1) != 0;
            if (broadcast || declaredSize <= uint64_t(fileSize) || play / 10 >= uint64_t(kMostUs)
                || preroll >= uint64_t(kMostUs) / 1000 || play / 10 <= preroll * 1000)
                return 0;
            return play / 10 - preroll * 1000;
        }
        pos += int64_t(size);
    }
    return 0;
}

// CAF: big-endian chunks with 64-bit sizes. Its description states a
// constant packet (PCM: one frame of so many bytes); the data chunk's
// body begins with a 4-byte edit count, and a size of -1 means "to the end
// of the file". Sound of varying packets is counted by its packet table,
// which libavformat reads already.
uint64_t cafDeclaredUs(int64_t fileSize, const ReadAt& read)
{
    uint8_t b[44];
    if (!read(0, b, 8) || std::memcmp(b, "caff", 4) != 0)
        return 0;
    double rate = 0;
    uint32_t bytesPerPacket = 0, framesPerPacket = 0;
    int64_t pos = 8;
    for (int n = 0; n < kMostChunks && read(pos, b, 12); ++n) {
        const int64_t size = int64_t(AV_RB64(b + 4));
        const int64_t body = pos + 12;
        if (std::memcmp(b, "data", 4) == 0) {
            if (size < 4 || uint64_t(size) >= kMostBytes || body + size <= fileSize || rate < 1.0
                || rate > 1e7 || bytesPerPacket == 0 || framesPerPacket == 0)
                return 0;
            const double us = double((size - 4) / bytesPerPacket) * framesPerPacket / rate * 1e6;
            return us > 0 && us < double(kMostUs) ? uint64_t(us) : 0;
        }
        if (size < 0 || uint64_t(size) >= kMostBytes)
            return 0;
        if (std::memcmp(b, "desc", 4) == 0 && size >= 32 && read(body, b + 12, 32)) {
            rate = av_int2double(AV_RB64(b + 12));
            bytesPerPacket = AV_RB32(b + 28);
            framesPerPacket = AV_RB32(b + 32);
        }
        pos = body + size;
    }
    return 0;
}

} // namespace

uint64_t declaredLengthUs(const char* format, int64_t fileSize, const ReadAt& read)
{
    if (!format || fileSize <= 0)
        return 0;
    if (std::strcmp(format, "wav") == 0)
        return wavDeclaredUs(fileSize, read);
    if (std::strcmp(format, "w64") == 0)
        return w64DeclaredUs(fileSize, read);
    if (std::strcmp(format, "asf") == 0)
        return asfDeclaredUs(fileSize, read);
    if (std::strcmp(format, "caf") == 0)
        return cafDeclaredUs(fileSize, read);
    return 0;
}

namespace {

constexpr uint32_t kEbmlId = 0x1A45DFA3;
constexpr uint32_t kSegmentId = 0x18538067;
constexpr uint32_t kSeekHeadId = 0x114D9B74;
constexpr uint32_t kSeekIdId = 0x53AB;
constexpr uint32_t kCuesId = 0x1C53BB6B;
constexpr uint32_t kClusterId = 0x1F43B675;

// An EBML element's head: its id (with its length marker) and its size,
// UINT64_MAX for an unknown size.
struct EbmlHead
{
    uint32_t id = 0;
    uint64_t size = 0;
    int length = 0; // bytes of id and size
};

// An EBML number of 1 to `most` bytes at b; its length, 0 when none.
int ebmlNumber(const uint8_t* b, int most, bool keepMarker, uint64_t& value, bool& allOnes)
{
    int n = 1;
    while (n <= most && !(b[0] & (0x80 >> (n - 1))))
        ++n;
    if (n > most)
        return 0;
    value = keepMarker ? b[0] : b[0] & (0xFF >> n);
    allOnes = value == uint64_t(0xFF >> n);
    for (int i = 1; i < n; ++i) {
        value = (value << 8) | b[i];
        allOnes = allOnes && b[i] == 0xFF;
    }
    return n;
}

bool ebmlHead(const uint8_t* b, size_t n, EbmlHead& head)
{
    if (n < 12)
        return false;
    uint64_t id = 0, size = 0;
    bool ones = false;
    const int idLength = ebmlNumber(b, 4, true, id, ones);
    if (idLength == 0)
        return false;
    const int sizeLength = ebmlNumber(b + idLength, 8, false, size, ones);
    if (sizeLength == 0)
        return false;
    head.id = uint32_t(id);
    head.size = ones ? UINT64_MAX : size;
    head.length = idLength + sizeLength;
    return true;
}

// Whether a SeekHead's body lists the Cues.
bool seekHeadListsCues(const uint8_t* b, size_t n)
{
    const uint8_t cues[4] = {0x1C, 0x53, 0xBB, 0x6B};
    // its Seek entries each hold a SeekID: 0x53AB, size 4, the id
    for (size_t i = 0; i + 7 <= n; ++i)
        if (b[i] == (kSeekIdId >> 8) && b[i + 1] == (kSeekIdId & 0xFF) && b[i + 2] == 0x84
            && std::memcmp(b + i + 3, cues, 4) == 0)
            return true;
    return false;
}

} // namespace

bool matroskaUnindexed(const ReadAt& read)
{
    uint8_t b[16];
    EbmlHead head;
    if (!read(0, b, sizeof b) || !ebmlHead(b, sizeof b, head) || head.id != kEbmlId
        || head.size == UINT64_MAX)
        return false;
    int64_t pos = head.length + int64_t(head.size);
    if (!read(pos, b, sizeof b) || !ebmlHead(b, sizeof b, head) || head.id != kSegmentId)
        return false;
    pos += head.length;
    for (int n = 0; n < kMostChunks && read(pos, b, sizeof b) && ebmlHead(b, sizeof b, head); ++n) {
        if (head.id == kCuesId)
            return false;
        if (head.id == kClusterId || head.size == UINT64_MAX || head.size >= kMostBytes)
            return true;
        if (head.id == kSeekHeadId) {
            // a SeekHead is a few entries: more is damage
            std::vector<uint8_t> body(size_t(std::min<uint64_t>(head.size, 4096)));
            if (read(pos + head.length, body.data(), body.size())
                && seekHeadListsCues(body.data(), body.size()))
                return false;
        }
        pos += head.length + int64_t(head.size);
    }
    // the file ends before a Cluster: nothing to read for a length
    return false;
}

bool flvFileHeader(const uint8_t* b)
{
    return std::memcmp(b, "FLV\x01", 4) == 0 && (b[4] & ~0x05) == 0
        && std::memcmp(b + 5, "\0\0\0\x09\0\0\0\0", 8) == 0;
}

namespace {

// The file's size as the first file's onMetaData states it (the ffmpeg
// tool's muxer writes it where it can seek back), 0 when it states none.
int64_t flvStatedSize(const ReadAt& read)
{
    uint8_t b[11];
    if (!read(kFlvFileHeader, b, sizeof b) || (b[0] & 0x1f) != 18)
        return 0;
    // a script tag of a few hundred bytes: more is more than it needs
    std::vector<uint8_t> body(std::min<size_t>(AV_RB24(b + 1), 4096));
    if (body.empty() || !read(kFlvFileHeader + 11, body.data(), body.size()))
        return 0;
    // an AMF key (its 16-bit length, its name), a number marker, a double
    static const uint8_t key[] = {0, 8, 'f', 'i', 'l', 'e', 's', 'i', 'z', 'e', 0};
    const auto at = std::search(body.begin(), body.end(), std::begin(key), std::end(key));
    if (body.end() - at < ptrdiff_t(sizeof key + 8))
        return 0;
    const double size = av_int2double(AV_RB64(&*at + sizeof key));
    return size >= 1 && size < double(kMostBytes) ? int64_t(size) : 0;
}

} // namespace

int64_t flvNextFile(int64_t from, int64_t fileSize, const ReadAt& read)
{
    // each tag: its type, its data size, its time, its stream id (11
    // bytes), its data, then its own size (4)
    uint8_t b[kFlvFileHeader];
    for (int64_t pos = from + kFlvFileHeader; pos >= 0 && pos + 11 <= fileSize;) {
        const size_t n = pos + kFlvFileHeader <= fileSize ? sizeof b : 11;
        if (!read(pos, b, n))
            return -1;
        if (n == sizeof b && flvFileHeader(b))
            return pos;
        const int type = b[0] & 0x1f;
        if (type != 8 && type != 9 && type != 18)
            return -1;
        pos += 11 + int64_t(AV_RB24(b + 1)) + 4;
    }
    return -1;
}

bool flvJoined(int64_t fileSize, const ReadAt& read)
{
    uint8_t b[kFlvFileHeader];
    if (fileSize < 2 * kFlvFileHeader || !read(0, b, sizeof b) || !flvFileHeader(b))
        return false;
    // where the first file says it ends: the whole file, or a second header
    const int64_t stated = flvStatedSize(read);
    if (stated == fileSize)
        return false;
    if (stated > kFlvFileHeader && stated + kFlvFileHeader <= fileSize && read(stated, b, sizeof b)
        && flvFileHeader(b))
        return true;
    return flvNextFile(0, fileSize, read) >= 0;
}

} // namespace orv
