// Converter_*: every call but Release comes from the GUI thread; Release may
// come from the queue's remove thread, never at once with another call on
// the same handle.
#include "api/api_common.h"
#include "converter/converter.h"
#include "orvalta.h"

using namespace orv;

namespace orv {
// Declared here and used only by Converter_Open, which copies the caller's Config into a local
// ConfigStore and answers 0 without calling open when this returns false.
bool copyConfig(Config c, ConfigStore& out);
}

namespace {

// A function-local static, so the registry is built on first use with thread-safe initialisation,
// and every Converter_* call shares the same one.
Registry<Converter>& converters()
{
    static Registry<Converter> r;
    return r;
}

// R is deduced from the fallback, so the getters below pass uint64_t(0) and not a bare 0, which
// would make R an int. The handle is looked up by id and handed to withObject with the same
// fallback, all inside guarded.
template <class R, class F>
R withConverter(ConverterHandle h, R fallback, F&& fn)
{
    return guarded(fallback, [&]() -> R { return withObject(converters().get(handleId(h)), fallback, fn); });
}

} // namespace

extern "C" {

// The int argument is ignored. ensureEngineInit runs before the first converter is built, and
// nullptr is the answer if guarded takes the fallback path.
ORV_API ConverterHandle Converter_Create(int)
{
    return guarded<ConverterHandle>(nullptr, [] {
        ensureEngineInit();
        return makeHandle<ConverterHandle>(converters().add(std::make_shared<Converter>()));
    });
}

ORV_API int Converter_Open(ConverterHandle h, const char* src, const char* dst, const char* container,
                           Config c)
{
    // The C strings are copied before the lambda runs, and null becomes an empty string for src
    // and dst.
    const std::string s = src ? src : "";
    const std::string d = dst ? dst : "";
    const std::string k = container ? container : "";
    return withConverter(h, 0, [&](Converter& conv) {
        ConfigStore config;
        if (!copyConfig(c, config))
            return 0;
        // A null container reaches open as nullptr, not as an empty string, so only the container
        // keeps the difference between "not given" and "empty".
        return yes(conv.open(s, d, container ? k.c_str() : nullptr, config));
    });
}

// This skips withConverter and withObject and calls cancelOpen on the object from get. It answers
// 1 whenever the id is found.
ORV_API int Converter_CancelOpen(ConverterHandle h)
{
    return guarded(0, [&] {
        auto c = converters().get(handleId(h));
        if (!c)
            return 0;
        c->cancelOpen();
        return 1;
    });
}

ORV_API int Converter_SetSplitTime(ConverterHandle h, uint64_t beginUs, uint64_t lengthUs)
{
    return withConverter(h, 0, [&](Converter& c) { return yes(c.setSplitTime(beginUs, lengthUs)); });
}

ORV_API int Converter_Start(ConverterHandle h)
{
    return withConverter(h, 0, [](Converter& c) { return yes(c.start()); });
}

ORV_API int Converter_Pause(ConverterHandle h)
{
    return withConverter(h, 0, [](Converter& c) { return yes(c.pause()); });
}

ORV_API int Converter_IsCompleted(ConverterHandle h)
{
    return withConverter(h, 0, [](Converter& c) { return yes(c.isCompleted()); });
}

ORV_API uint64_t Converter_GetDuration(ConverterHandle h)
{
    return withConverter(h, uint64_t(0), [](Converter& c) { return c.duration(); });
}

ORV_API uint64_t Converter_GetConvertTime(ConverterHandle h)
{
    return withConverter(h, uint64_t(0), [](Converter& c) { return c.convertTime(); });
}

ORV_API uint64_t Converter_GetConvertedDuration(ConverterHandle h)
{
    return withConverter(h, uint64_t(0), [](Converter& c) { return c.convertedDuration(); });
}

// Release takes the object with take, where every other call uses get. It answers 0 when no object
// is found for the id.
ORV_API int Converter_Release(ConverterHandle h)
{
    return guarded(0, [&] {
        auto c = converters().take(handleId(h));
        if (!c)
            return 0;
        // an open under way on another thread ends first
        c->cancelOpen();
        c->release();
        return 1;
    });
}

ORV_API int Converter_GetError(ConverterHandle h)
{
    // The error code is returned as it is, not folded to 0/1 through yes.
    return withConverter(h, 0, [](Converter& c) { return c.error(); });
}

} // extern "C"
