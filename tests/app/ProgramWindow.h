/*
 * Finds the program's viewable top-level X window by asking the server for the root window's
 * direct children and reading each viewable child's _NET_WM_PID property; the first match is
 * returned.
 */
#pragma once

#include <QtGlobal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// A viewable top-level window whose _NET_WM_PID is `pid`, or 0. With no
// window manager running, the program's windows are the root's children.
inline Window viewableWindowOf(Display* display, qint64 pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query leaves nothing to free and reports no window.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Reads at most one CARDINAL item; with format 32 Xlib hands it back as an unsigned long,
        // hence the cast, and any other type, format or count is no match.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data)
                == Success
            && data && items == 1 && format == 32 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid)
            found = children[i];
        // The property buffer is freed on every pass, matched or not.
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}
