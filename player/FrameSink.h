#pragma once

// What an engine player hands its pictures to: a video surface, or in a
// test anything that counts them. The player knows no widget.
class FrameSink
{
public:
    // One engine frame, valid during the call only; on whatever thread the
    // engine delivers on. 1 for a picture of a known format: the sink has
    // it, and the engine's redraw hands it the same picture no more.
    virtual int DrawVideoFrame(void* frame) = 0;
    // Pictures handed over and still on their way to the screen are not
    // shown: a seek made them out of date. On the sink's own thread, or on
    // the delivering thread right after a picture it found outdated.
    virtual void withdrawPosted() = 0;
    // A picture it answered 1 for did not reach the screen (it was hidden
    // then, or the copy was dropped), and it would show one now: its player
    // has the engine hand it the current picture again. Any thread.
    virtual bool missesPicture() const { return false; }

protected:
    ~FrameSink() = default;
};
