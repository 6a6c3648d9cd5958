/*
 * Answers the Merger_ C API, which joins source items into one output, with each step's outcome
 * taken from a JobScript looked up by path. Merger_Open records the destination and settings and
 * creates the output file. Merger_AddTask accepts a source only while open, and each accepted item
 * replaces the ScriptedRun in merger.item, so progress and completion describe the latest item. A
 * run advances only when polled after Merger_Start, through IsCompleted and GetConvertTime. Close
 * keeps the output only when some accepted item's script had no error, and Release removes an
 * output that was never closed.
 */
#include "fake_jobs.h"

#include <algorithm>

using namespace orvfake::detail;

namespace {

// Only polls after Start advance the current item.
void poll(MergerObj& merger)
{
    // Progress is driven by the getters that call this, not by a thread; before Start, after Close
    // or without an item, polling does nothing.
    if (merger.started && !merger.closed && merger.item)
        merger.item->poll();
}

} // namespace

extern "C" {

ORV_API MergerHandle Merger_Create(int reserved)
{
    Call call(__func__, reserved);
    return call.create<OrvMerger_>(std::make_shared<MergerObj>());
}

ORV_API int Merger_Open(MergerHandle h, const char* dst, const char* container, Config output)
{
    Call call(__func__, h, dst, container, output);
    return call.on<MergerObj>(h, 0, [&](MergerObj& merger) {
        // A handle opens once: a second Open fails with ORV_E_STATE, even after Close.
        if (merger.opened) {
            merger.error = ORV_E_STATE;
            return 0;
        }
        merger.record.dst = dst ? dst : "";
        merger.record.container = optionalText(container);
        merger.record.output = settingsOf(output);
        const JobScript script = scriptFor(dst);
        merger.error = script.openError;
        // The script's open error wins. Only when it is ORV_OK is the output created, and a null
        // destination or a failed create gives ORV_E_OUTPUT. ownsFile goes to createOutput and is
        // what Close and Release check before removing the file.
        if (merger.error == ORV_OK && (!dst || !createOutput(dst, merger.ownsFile)))
            merger.error = ORV_E_OUTPUT;
        merger.opened = merger.error == ORV_OK;
        return merger.opened ? 1 : 0;
    });
}

ORV_API int Merger_Start(MergerHandle h)
{
    Call call(__func__, h);
    return call.on<MergerObj>(h, 0, [](MergerObj& merger) {
        if (!merger.opened || merger.closed)
            return 0;
        // Start can be repeated. An item added before it is started here once; later items are
        // started by AddTask itself.
        if (!merger.started && merger.item)
            merger.item->start();
        merger.started = true;
        return 1;
    });
}

ORV_API int Merger_AddTask(MergerHandle h, const char* src, uint64_t beginUs, uint64_t lengthUs, Config item)
{
    Call call(__func__, h, src, beginUs, lengthUs, item);
    return call.on<MergerObj>(h, 0, [&](MergerObj& merger) {
        if (!merger.opened || merger.closed)
            return 0;
        const MediaFacts* media = mediaFor(src);
        const JobScript script = scriptFor(src);
        // A refused item leaves the earlier item running; the refusal's cause is an unknown path
        // (ORV_E_INPUT) or the script's open error.
        if (!media || script.openError != ORV_OK) {
            merger.refusedError = media ? script.openError : ORV_E_INPUT;
            return 0;
        }
        merger.refusedError = ORV_OK;
        merger.record.items.push_back(MergeItem{src, beginUs, lengthUs, settingsOf(item)});
        // Completion and progress restart before returning, so the next poll
        // never sees the previous item's end.
        merger.item = ScriptedRun(script, splitLength(media->durationUs, beginUs, lengthUs));
        if (merger.started)
            merger.item->start();
        // wrote stays true once any accepted item's script has no error, so Close keeps the output
        // even if later items fail.
        merger.wrote = merger.wrote || script.error == ORV_OK;
        return 1;
    });
}

ORV_API int Merger_IsCompleted(MergerHandle h)
{
    Call call(__func__, h);
    return call.on<MergerObj>(h, 0, [](MergerObj& merger) {
        // A closed merger always reads as completed, without polling.
        if (merger.closed)
            return 1;
        poll(merger);
        return merger.item && merger.item->completed() ? 1 : 0;
    });
}

ORV_API uint64_t Merger_GetDuration(MergerHandle h)
{
    Call call(__func__, h);
    // Duration does not poll and reads 0 before any item.
    return call.on<MergerObj>(h, uint64_t(0),
                              [](MergerObj& merger) { return merger.item ? merger.item->duration() : 0; });
}

ORV_API uint64_t Merger_GetConvertTime(MergerHandle h)
{
    Call call(__func__, h);
    return call.on<MergerObj>(h, uint64_t(0), [](MergerObj& merger) -> uint64_t {
        poll(merger);
        return merger.item ? merger.item->time() : 0;
    });
}

ORV_API uint64_t Merger_GetConvertedDuration(MergerHandle h)
{
    Call call(__func__, h);
    return call.on<MergerObj>(h, uint64_t(0), [](MergerObj& merger) -> uint64_t {
        // Only a finished item without error has a converted length. A negative endsEarlyUs means
        // it ran to its end; otherwise the shorter wins: a 10,000,000 us item that ends early at
        // 4,000,000 us reads 4,000,000.
        if (!merger.item || !merger.item->completed() || merger.item->error() != ORV_OK)
            return 0;
        const uint64_t duration = merger.item->duration();
        const int64_t early = merger.item->script().endsEarlyUs;
        return early < 0 ? duration : std::min(duration, uint64_t(early));
    });
}

ORV_API int Merger_Close(MergerHandle h)
{
    Call call(__func__, h);
    return call.on<MergerObj>(h, 0, [](MergerObj& merger) {
        if (!merger.opened)
            return 0;
        // Only the first Close decides; a later one answers 1 without checking again.
        if (merger.closed)
            return 1;
        merger.closed = true;
        merger.record.closed = true;
        // With nothing written the file would not be a valid output.
        if (!merger.wrote) {
            // The file is removed only when this merger created it.
            if (merger.ownsFile)
                removeFile(merger.record.dst);
            merger.ownsFile = false;
            merger.error = ORV_E_NOSTREAM;
            return 0;
        }
        return 1;
    });
}

ORV_API int Merger_Release(MergerHandle h)
{
    Call call(__func__, h);
    return call.release<MergerObj>(h, [](MergerObj& merger) {
        // An output never closed is removed on release; a closed one stays.
        if (merger.ownsFile && !merger.closed)
            removeFile(merger.record.dst);
        merger.ownsFile = false;
    });
}

ORV_API int Merger_GetError(MergerHandle h)
{
    Call call(__func__, h);
    return call.on<MergerObj>(h, 0, [](MergerObj& merger) {
        // A refused item's error stands until another is taken, as the engine's does.
        if (merger.refusedError != ORV_OK)
            return merger.refusedError;
        // After a refusal, the current item's error comes before the merger's own open or close
        // error.
        const int itemError = merger.item ? merger.item->error() : ORV_OK;
        return itemError != ORV_OK ? itemError : merger.error;
    });
}

} // extern "C"
