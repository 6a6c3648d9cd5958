#pragma once

#include <condition_variable>
#include <mutex>
#include <set>

namespace orvfake::detail {

// Opens held as on a slow file (holdOpens, holdInfoOpens), apart from the
// engine lock: a held open blocks no other call. A cancel of a handle's
// open lets its held open go, and the open then fails.
class OpenGate
{
public:
    void hold(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = on;
        m_changed.notify_all();
    }
    int waiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting;
    }
    // Waits while held; false when the handle's open is cancelled.
    bool pass(const void* handle)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.wait(lock, [&] { return !m_held || m_cancelled.count(handle) != 0; });
        --m_waiting;
        return m_cancelled.count(handle) == 0;
    }
    void cancel(const void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled.insert(handle);
        m_changed.notify_all();
    }
    // The cancel ends (the player's close, a handle released).
    void clear(const void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled.erase(handle);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_waiting = 0;
    std::set<const void*> m_cancelled;
};

} // namespace orvfake::detail
