// The unit that converts items into one output. A converter runs one item,
// a merger several in a row. Each item runs as three stages joined by
// bounded queues of reference-counted frames:
//   1. demux + decode            (its own thread)
//   2. constant rate, geometry, layers, encoder pixel format (its own thread)
//   3. audio shaping, encoding, muxing (the thread calling runItem)
#pragma once

#include "job/flight.h"
#include "job/frame_queue.h"
#include "job/output_plan.h"
#include "job/output_sink.h"
#include "layers/layer_stack.h"
#include "media/input_file.h"
#include "settings/settings.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace orv {

struct JobItem
{
    std::shared_ptr<InputFile> input;
    int videoStream = -1; // AVStream indexes, -1 none
    int audioStream = -1;
    int64_t beginUs = 0;
    // a trim's length, else the source's from beginUs on; 0 when the source
    // tells none
    int64_t lengthUs = 0;
    // Untrimmed: runs while the source's streams have packets, whatever
    // lengthUs says (a header may state less than the file holds).
    bool toEnd = false;
    ProcessingSettings proc;
    std::shared_ptr<LayerStack> layers; // opened at the output size, or null
    // merge items: an item of which the output takes no stream is lengthUs
    // of black and silence
    bool exactLength = false;
    // The output's profile takes pictures (sound), though a conversion's
    // output has none where the source's first streams have none: a later
    // chain's that no stream carries are left out.
    bool profilePictures = false;
    bool profileSound = false;
};

// An item's span from a split request on a source of durationUs (0 when
// unknown): a trim keeps its begin and length; no length, or one that
// reaches the end, runs to the end of the streams. False when the begin
// lies past a known end.
bool setItemSpan(JobItem& item, uint64_t durationUs, uint64_t beginUs, uint64_t lengthUs);

// What an item held and wrote, as its run tells once it has ended: all its
// outcome is made of.
struct ItemHeld
{
    // what it wrote, the longer stream, µs
    int64_t writtenUs = 0;
    // what its broken time stamps kept out of what it wrote, µs
    int64_t droppedUs = 0;
    // what its source states of its length but its decoders did not yield,
    // µs: the sound's encoder delay and padding its packets tell, or, read
    // to its end, what its packets held past its last decoded frame
    int64_t decoderDropUs = 0;
    // a chosen stream yielded no frame while the other decoded
    bool streamMissing = false;
};

// An item once written: its whole length and what the output holds of it.
struct ItemOutcome
{
    int64_t wholeUs = 0;
    int64_t convertedUs = 0;
};

// The one rule of an item's end. Within two of the output's frames of its
// length, what was written is the length. An item run to its end is as long
// as it decoded when its shortfall is what its decoders did not yield, and
// as long as it wrote when that is more than its header stated. What broken
// time stamps dropped makes it not whole, though what it reports converted
// is what it wrote (the next merge item follows on from there). Written
// without a stream, none of it is converted whole.
ItemOutcome itemOutcome(const OutputPlan& plan, const JobItem& item, const ItemHeld& held);
// An item's length while it runs, doneUs of it written: an untrimmed one
// whose header stated less than it holds is as long as it goes; one that
// states none stays unknown (0) until it has ended.
int64_t lengthSoFar(bool toEnd, int64_t lengthUs, int64_t doneUs);

class TranscodeJob
{
public:
    explicit TranscodeJob(const OutputPlan& plan);
    ~TranscodeJob();
    TranscodeJob(const TranscodeJob&) = delete;
    TranscodeJob& operator=(const TranscodeJob&) = delete;

    // Runs one item on the calling thread. 0 or an ORV_E_* code; fatal() is
    // set when the output itself failed.
    int runItem(JobItem& item);
    // After an item that failed part way: the stream that fell behind is
    // filled with black or silence to the other's end, so that the next
    // item's sound and pictures start together. 0 or an ORV_E_* code.
    int evenEnds();
    // Drains the encoders and writes the trailer.
    int finish();
    // Closes the output without a trailer.
    void closeOutput() { m_sink.closeFile(); }
    // Once the last item and finish() have returned: frees the encoders and
    // the muxer, most of what a job holds; the progress stays readable.
    void releaseOutput()
    {
        m_sink.release();
        m_reservation.release();
    }

    void abort(); // any thread: stops every stage promptly
    void stopItem(); // any thread: ends the current item where it is
    void setPaused(bool paused) { m_gate.setPaused(paused); }

    bool fatal() const { return m_fatal; }
    bool aborted() { return m_gate.aborted(); }
    bool hasInput() const { return m_sink.hasInput(); }
    int64_t itemDoneUs() const;
    // What the last item run held and wrote, for its outcome.
    const ItemHeld& lastItem() const { return m_lastItem; }
    const OutputPlan& plan() const { return m_sink.plan(); }

private:
    struct ItemRun;
    void decodeStage(ItemRun& run);
    void videoStage(ItemRun& run);
    int outputStage(ItemRun& run);

    OutputSink m_sink;
    FlightReservation m_reservation; // what this job is planned to hold
    Flight m_flight;
    JobGate m_gate;
    std::atomic<bool> m_stopItem{false};
    std::atomic<bool> m_fatal{false};
    std::atomic<int64_t> m_itemStartUs{0};
    std::mutex m_mutex; // guards m_currentInput and the queues
    std::shared_ptr<InputFile> m_currentInput;
    std::shared_ptr<LayerStack> m_currentLayers;
    FrameQueue* m_q1 = nullptr;
    FrameQueue* m_q2 = nullptr;
    bool m_aborted = false;
    ItemHeld m_lastItem; // the worker's own, set as an item ends
    // The items' exact lengths added up: each item's pictures end on the
    // frame nearest to it, so the part of a frame one item rounds away is
    // carried to the next instead of being lost.
    int64_t m_timelineUs = 0;
};

} // namespace orv
