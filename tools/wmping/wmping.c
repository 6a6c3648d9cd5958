// wmping: how long a program keeps a window manager waiting.
//
//   wmping [-i MS] [-t SECONDS] -p PID     the program's windows (_NET_WM_PID)
//   wmping [-i MS] [-t SECONDS] WINDOW...  the windows named (X ids)
//   wmping -w SECONDS                      waits for a window manager
//   -l FILE                                also logs each ping
//
// Every MS milliseconds (20 unless told) each window that takes part in
// _NET_WM_PING (it is in its WM_PROTOCOLS) and is mapped gets a ping, as a
// window manager sends it: a WM_PROTOCOLS client message of format 32 with
// l[0] = _NET_WM_PING, l[1] = a sequence number, l[2] = the window. The
// program answers by sending the message back to the root window, where
// this process listens: Qt sends it for StructureNotify and
// SubstructureRedirect, other toolkits for SubstructureNotify, so both
// notify masks are taken (the redirect belongs to a window manager).
//
// "ready" is printed once the first round has gone out. Pinging ends when
// standard input ends (or after SECONDS), and then one line is printed:
//   longest_ms <ms> pings <n> answered <n> windows <n>
// longest_ms is the longest time from a ping to its answer; a ping still
// unanswered at the end counts until then. A ping whose window went away
// before it arrived counts for nothing.
//
// With -l, each ping is also written to FILE as it ends, one line of
// "<sent ms> <wait ms> <window>" on the CLOCK_MONOTONIC clock, so a long
// wait can be laid beside a trace of the program's own threads.
//
// With -w, nothing is pinged: "wm" is printed and the exit status is 0 once
// a window manager runs on the display (the root window's
// _NET_SUPPORTING_WM_CHECK names a window that names itself), 1 when none
// came within SECONDS (0: look once).
#define _POSIX_C_SOURCE 200809L

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kRing = 1 << 16, kMaxWindows = 256 };

struct Ping
{
    unsigned long seq;
    unsigned long serial; // the send request's, to match an error with it
    Window window;
    double sent;
    int pending;
};

static struct Ping ring[kRing];
static Atom wmProtocols, netWmPing, netWmPid, netClientList;
static FILE* logFile;

static double nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

// A window gone between the look and the send: its ping never left. Errors
// of the looks themselves mean only that the window is not counted.
static int onError(Display* display, XErrorEvent* error)
{
    (void)display;
    for (int i = 0; i < kRing; ++i)
        if (ring[i].pending && ring[i].serial == error->serial)
            ring[i].pending = 0;
    return 0;
}

static int takesPings(Display* display, Window w)
{
    Atom* protocols = NULL;
    int count = 0;
    int found = 0;
    if (XGetWMProtocols(display, w, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            found |= protocols[i] == netWmPing;
        XFree(protocols);
    }
    return found;
}

static int isMapped(Display* display, Window w)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable;
}

static long pidOf(Display* display, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data)
            == Success
        && data) {
        if (format == 32 && count == 1)
            pid = (long)*(unsigned long*)data;
        XFree(data);
    }
    return pid;
}

static int wanted(Display* display, Window w, long pid)
{
    return pidOf(display, w) == pid && isMapped(display, w) && takesPings(display, w);
}

// The program's windows now: the window manager's client list when there
// is one, else the root window's children and theirs (reparenting frames).
static int findWindows(Display* display, Window root, long pid, Window* out)
{
    int n = 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, root, netClientList, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                           &after, &data)
            == Success
        && data && format == 32 && count > 0) {
        const unsigned long* clients = (const unsigned long*)data;
        for (unsigned long i = 0; i < count && n < kMaxWindows; ++i)
            if (wanted(display, (Window)clients[i], pid))
                out[n++] = (Window)clients[i];
        XFree(data);
        return n;
    }
    if (data)
        XFree(data);
    Window parent, unused, *children = NULL;
    unsigned int childCount = 0;
    if (!XQueryTree(display, root, &unused, &parent, &children, &childCount))
        return 0;
    for (unsigned int i = 0; i < childCount && n < kMaxWindows; ++i) {
        if (wanted(display, children[i], pid)) {
            out[n++] = children[i];
            continue;
        }
        Window* inner = NULL;
        unsigned int innerCount = 0;
        if (!XQueryTree(display, children[i], &unused, &parent, &inner, &innerCount))
            continue;
        for (unsigned int j = 0; j < innerCount && n < kMaxWindows; ++j)
            if (wanted(display, inner[j], pid))
                out[n++] = inner[j];
        if (inner)
            XFree(inner);
    }
    if (children)
        XFree(children);
    return n;
}

// An answer to one of our pings, seen at `at`; a window gone drops its pings.
static void take(const XEvent* event, double at, double* longest, long* answered)
{
    if (event->type == DestroyNotify) {
        for (int i = 0; i < kRing; ++i)
            if (ring[i].pending && ring[i].window == event->xdestroywindow.window)
                ring[i].pending = 0;
        return;
    }
    if (event->type != ClientMessage || event->xclient.message_type != wmProtocols
        || event->xclient.format != 32 || (Atom)event->xclient.data.l[0] != netWmPing)
        return;
    const unsigned long seq = (unsigned long)event->xclient.data.l[1];
    struct Ping* p = &ring[seq % kRing];
    // Another pinger's answers (a window manager's) carry no number of ours.
    if (!p->pending || p->seq != seq)
        return;
    if (at - p->sent > *longest)
        *longest = at - p->sent;
    if (logFile)
        fprintf(logFile, "%.3f %.3f 0x%lx\n", p->sent, at - p->sent, (unsigned long)p->window);
    p->pending = 0;
    ++*answered;
}

static void usage(void)
{
    fprintf(stderr,
            "usage: wmping [-i MS] [-t SECONDS] [-l FILE] (-p PID | WINDOW...) | wmping -w SECONDS\n");
    exit(2);
}

static Window checkWindow(Display* display, Window w, Atom check)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    Window found = None;
    if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (format == 32 && count == 1)
            found = (Window) * (unsigned long*)data;
        XFree(data);
    }
    return found;
}

static int waitForManager(double seconds)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wmping: cannot open the display\n");
        return 1;
    }
    // A window gone between two looks is only a manager not there yet.
    XSetErrorHandler(onError);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window root = DefaultRootWindow(display);
    const double until = nowMs() + seconds * 1e3;
    int found = 0;
    for (;;) {
        const Window w = checkWindow(display, root, check);
        found = w != None && checkWindow(display, w, check) == w;
        if (found || nowMs() >= until)
            break;
        const struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    XCloseDisplay(display);
    if (found) {
        printf("wm\n");
        fflush(stdout);
    }
    return found ? 0 : 1;
}

int main(int argc, char** argv)
{
    double interval = 20;
    double seconds = 0;
    long pid = -1;
    Window named[kMaxWindows];
    int namedCount = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "-i") && i + 1 < argc)
            interval = atof(argv[++i]);
        else if (!strcmp(argv[i], "-t") && i + 1 < argc)
            seconds = atof(argv[++i]);
        else if (!strcmp(argv[i], "-w") && i + 1 < argc)
            return waitForManager(atof(argv[++i]));
        else if (!strcmp(argv[i], "-l") && i + 1 < argc) {
            logFile = fopen(argv[++i], "w");
            if (!logFile) {
                perror("wmping: the log");
                return 1;
            }
        } else if (!strcmp(argv[i], "-p") && i + 1 < argc)
            pid = strtol(argv[++i], NULL, 10);
        else if (argv[i][0] != '-' && namedCount < kMaxWindows)
            named[namedCount++] = (Window)strtoul(argv[i], NULL, 0);
        else
            usage();
    }
    if ((pid < 0) == (namedCount == 0) || interval < 1)
        usage();

    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wmping: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(onError);
    const Window root = DefaultRootWindow(display);
    wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    netWmPing = XInternAtom(display, "_NET_WM_PING", False);
    netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    netClientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);

    unsigned long seq = 0;
    long pings = 0, answered = 0;
    int windowsSeen = 0;
    double longest = 0;
    const double start = nowMs();
    double next = start;
    int ready = 0;
    int running = 1;
    while (running) {
        double t = nowMs();
        if (t >= next) {
            Window windows[kMaxWindows];
            int count = namedCount;
            if (pid >= 0)
                count = findWindows(display, root, pid, windows);
            else
                memcpy(windows, named, sizeof(Window) * (size_t)namedCount);
            if (count > windowsSeen)
                windowsSeen = count;
            for (int i = 0; i < count; ++i) {
                struct Ping* p = &ring[++seq % kRing];
                XEvent event;
                memset(&event, 0, sizeof event);
                event.xclient.type = ClientMessage;
                event.xclient.window = windows[i];
                event.xclient.message_type = wmProtocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = (long)netWmPing;
                event.xclient.data.l[1] = (long)(seq & 0x7fffffffUL);
                event.xclient.data.l[2] = (long)windows[i];
                p->seq = seq & 0x7fffffffUL;
                p->serial = NextRequest(display);
                p->window = windows[i];
                p->sent = nowMs();
                p->pending = 1;
                XSendEvent(display, windows[i], False, NoEventMask, &event);
                ++pings;
            }
            XFlush(display);
            next += interval;
            // After a hold-up of our own, the next round keeps its spacing
            // rather than coming in a burst.
            if (next < t)
                next = t + interval;
            if (!ready) {
                printf("ready\n");
                fflush(stdout);
                ready = 1;
            }
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            take(&event, nowMs(), &longest, &answered);
        }
        if (seconds > 0 && nowMs() - start >= seconds * 1e3)
            break;
        struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
        double wait = next - nowMs();
        if (seconds > 0 && start + seconds * 1e3 - nowMs() < wait)
            wait = start + seconds * 1e3 - nowMs();
        const int timeout = wait <= 0 ? 0 : (int)wait + 1;
        if (poll(fds, seconds > 0 ? 1 : 2, timeout) < 0)
            continue;
        if (seconds <= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[256];
            if (read(0, buffer, sizeof buffer) <= 0)
                running = 0;
        }
    }
    // Answers already on their way are taken before the end is read.
    XSync(display, False);
    const double end = nowMs();
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        take(&event, end, &longest, &answered);
    }
    for (int i = 0; i < kRing; ++i)
        if (ring[i].pending) {
            if (end - ring[i].sent > longest)
                longest = end - ring[i].sent;
            if (logFile)
                fprintf(logFile, "%.3f %.3f 0x%lx unanswered\n", ring[i].sent, end - ring[i].sent,
                        (unsigned long)ring[i].window);
        }
    if (logFile)
        fclose(logFile);
    printf("longest_ms %.1f pings %ld answered %ld windows %d\n", longest, pings, answered, windowsSeen);
    fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
