#include "fake_jobs.h"

#include <algorithm>

using namespace orvfake::detail;

namespace {

// The end is sticky, and a failed job removes its output.
void settle(ConverterObj& job)
{
    // The job settles only once, when it is running and its run reports completion. Nothing moves
    // a Completed job to another state afterwards, because Start and Pause return 1 without
    // touching it.
    if (job.state != JobState::Running || !job.run.completed())
        return;
    job.state = JobState::Completed;
    job.error = job.run.error();
    // Only a file this job created is deleted, and ownsFile is cleared so that Converter_Release
    // does not delete it a second time.
    if (job.error != ORV_OK && job.ownsFile) {
        removeFile(job.record.dst);
        job.ownsFile = false;
    }
}

// Only polls while running advance the script: a paused job's time is frozen.
void poll(ConverterObj& job)
{
    if (job.state != JobState::Running)
        return;
    job.run.poll();
    settle(job);
}

// The job's error is recorded and 0 is returned, so each check in a lambda can end with a single
// return of this value.
int fail(ConverterObj& job, int error)
{
    job.error = error;
    return 0;
}

} // namespace

extern "C" {

ORV_API ConverterHandle Converter_Create(int reserved)
{
    Call call(__func__, reserved);
    return call.create<OrvConverter_>(std::make_shared<ConverterObj>());
}

ORV_API int Converter_Open(ConverterHandle h, const char* src, const char* dst, const char* container,
                           Config c)
{
    Call call(__func__, h, src, dst, container, c);
    return call.on<ConverterObj>(h, 0, [&](ConverterObj& job) {
        // A job can be opened only once, from Created, and not after Converter_CancelOpen has been
        // called.
        if (job.state != JobState::Created || job.cancelled)
            return fail(job, ORV_E_STATE);
        job.record.src = src ? src : "";
        job.record.dst = dst ? dst : "";
        job.record.container = optionalText(container);
        job.record.config = settingsOf(c);
        job.script = scriptFor(src, dst);
        // The order matters: an unknown input and a scripted open error are both caught before the
        // output is created, so a failed open leaves no file behind.
        const MediaFacts* media = mediaFor(src);
        if (!media)
            return fail(job, ORV_E_INPUT);
        if (job.script.openError != ORV_OK)
            return fail(job, job.script.openError);
        // A null destination fails as an output error, and so does a file that could not be
        // created.
        if (!dst || !createOutput(dst, job.ownsFile))
            return fail(job, ORV_E_OUTPUT);
        job.sourceDuration = media->durationUs;
        job.error = ORV_OK;
        job.state = JobState::Opened;
        return 1;
    });
}

ORV_API int Converter_SetSplitTime(ConverterHandle h, uint64_t beginUs, uint64_t lengthUs)
{
    Call call(__func__, h, beginUs, lengthUs);
    return call.on<ConverterObj>(h, 0, [&](ConverterObj& job) {
        // The split can be changed only before the job starts.
        if (job.state != JobState::Created && job.state != JobState::Opened)
            return 0;
        job.record.beginUs = beginUs;
        job.record.lengthUs = lengthUs;
        return 1;
    });
}

ORV_API int Converter_Start(ConverterHandle h)
{
    Call call(__func__, h);
    return call.on<ConverterObj>(h, 0, [](ConverterObj& job) {
        switch (job.state) {
        case JobState::Created:
            return 0;
        case JobState::Opened:
            // The run lasts as long as the script's holdsUs when that is zero or more. Otherwise
            // it lasts for the split length of the source.
            job.run =
                ScriptedRun(job.script,
                            job.script.holdsUs >= 0
                                ? uint64_t(job.script.holdsUs)
                                : splitLength(job.sourceDuration, job.record.beginUs, job.record.lengthUs));
            job.state = JobState::Running;
            job.run.start();
            // settle runs straight away, in case the run completes as soon as it starts.
            settle(job);
            return 1;
        case JobState::Paused:
            job.state = JobState::Running;
            return 1;
        case JobState::Running:
        case JobState::Completed:
            return 1;
        }
        return 0;
    });
}

ORV_API int Converter_Pause(ConverterHandle h)
{
    Call call(__func__, h);
    return call.on<ConverterObj>(h, 0, [](ConverterObj& job) {
        // Pausing before a start fails. A paused or completed job answers 1 and stays as it is.
        if (job.state == JobState::Created || job.state == JobState::Opened)
            return 0;
        if (job.state == JobState::Running)
            job.state = JobState::Paused;
        return 1;
    });
}

ORV_API int Converter_IsCompleted(ConverterHandle h)
{
    Call call(__func__, h);
    return call.on<ConverterObj>(h, 0, [](ConverterObj& job) {
        poll(job);
        return job.state == JobState::Completed ? 1 : 0;
    });
}

ORV_API uint64_t Converter_GetDuration(ConverterHandle h)
{
    Call call(__func__, h);
    return call.on<ConverterObj>(h, uint64_t(0), [](ConverterObj& job) -> uint64_t {
        if (job.state == JobState::Created)
            return 0;
        // Outside a holding script, and while the job is only opened, the answer is the stated
        // split length. Once the job runs, the answer can grow past that length.
        const uint64_t stated = splitLength(job.sourceDuration, job.record.beginUs, job.record.lengthUs);
        if (job.script.holdsUs < 0 || job.state == JobState::Opened)
            return stated;
        // Past the stated length, what has been written.
        return job.state == JobState::Completed ? job.run.duration() : std::max(stated, job.run.time());
    });
}

ORV_API uint64_t Converter_GetConvertTime(ConverterHandle h)
{
    Call call(__func__, h);
    return call.on<ConverterObj>(h, uint64_t(0), [](ConverterObj& job) {
        poll(job);
        return job.run.time();
    });
}

ORV_API uint64_t Converter_GetConvertedDuration(ConverterHandle h)
{
    Call call(__func__, h);
    return call.on<ConverterObj>(h, uint64_t(0), [](ConverterObj& job) -> uint64_t {
        // A job that has not completed, or that completed with an error, reports 0. Otherwise the
        // run's duration is reported, cut to endsEarlyUs when that is set.
        if (job.state != JobState::Completed || job.error != ORV_OK)
            return 0;
        const uint64_t duration = job.run.duration();
        if (job.script.endsEarlyUs < 0)
            return duration;
        return std::min(duration, uint64_t(job.script.endsEarlyUs));
    });
}

ORV_API int Converter_CancelOpen(ConverterHandle h)
{
    Call call(__func__, h);
    return call.on<ConverterObj>(h, 0, [](ConverterObj& job) {
        // The flag only blocks a later Converter_Open; it does not stop a running job.
        job.cancelled = true;
        return 1;
    });
}

ORV_API int Converter_Release(ConverterHandle h)
{
    Call call(__func__, h);
    return call.release<ConverterObj>(h, [](ConverterObj& job) {
        // An output that did not complete successfully is unplayable.
        const bool succeeded = job.state == JobState::Completed && job.error == ORV_OK;
        if (job.ownsFile && !succeeded)
            removeFile(job.record.dst);
        job.ownsFile = false;
    });
}

ORV_API int Converter_GetError(ConverterHandle h)
{
    Call call(__func__, h);
    return call.on<ConverterObj>(h, 0, [](ConverterObj& job) { return job.error; });
}

} // extern "C"
