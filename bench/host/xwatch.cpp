// Watches a windowed program from outside, through the X server: it starts
// the program, sees its window appear, and hears of every drawing in it from
// the DAMAGE extension, with the time each report arrives. Nothing in the
// program is changed or asked.
//
//   zd_xwatch first   [--runs N]                          -- command args...
//   zd_xwatch cpu     [--seconds S] [--settle T] [--xpid P] -- command args...
//   zd_xwatch pacing  [--seconds S] [--settle T] [--fps F] [--dump FILE] -- command args...
//   zd_xwatch latency [--presses N] [--fps F] [--cell X,Y,W,H] [--title-key] -- command args...
//   zd_xwatch unseen  [--seconds S] [--settle T] [--xpid P] -- command args...
//
// first:   start -> window mapped, start -> first picture that is not all
//          black, over N runs.
// cpu:     CPU time of the program (all its threads, from /proc) and of the
//          X server over S seconds, after T seconds of settling; and how
//          many pictures arrived meanwhile.
// pacing:  the times between pictures over S seconds.
// latency: sends key-downs through XTEST, alternately left and right, at
//          random moments, and times each until the picture changes in the
//          cell (screen pixels of the 320x200 picture, placed as the host
//          places it in a 4:3 window).
// unseen:  CPU time while the window is in sight, covered by another window,
//          hidden and minimized (those two through the window manager when
//          there is one), S seconds each; and after each, whether and how
//          soon the window is drawn whole again.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/window_logic.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();
double now() { return std::chrono::duration<double>(Clock::now() - kStart).count(); }

// Reports of one present arrive in a burst; a gap this long starts the next.
constexpr double kBurstGap = 0.002;

Display* dpy = nullptr;
Window root = 0;
int damageBase = 0;

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // windows vanish while watched

struct Child {
    pid_t pid = -1;
    double started = 0;
};

Child launch(char** argv) {
    Child c;
    c.started = now();
    c.pid = ::fork();
    if (c.pid == 0) {
        ::execvp(argv[0], argv);
        std::perror(argv[0]);
        ::_exit(127);
    }
    return c;
}

void stop(Child& c) {
    if (c.pid <= 0) return;
    ::kill(c.pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
            c.pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, nullptr, 0);
    c.pid = -1;
}

bool exited(Child& c) {
    if (c.pid > 0 && ::waitpid(c.pid, nullptr, WNOHANG) == c.pid) c.pid = -1;
    return c.pid <= 0;
}

// Next X event, or false after `timeout` seconds.
bool next_event(XEvent& e, double timeout) {
    const double until = now() + timeout;
    for (;;) {
        if (XPending(dpy)) {
            XNextEvent(dpy, &e);
            return true;
        }
        const double left = until - now();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&p, 1, std::max(1, static_cast<int>(std::ceil(left * 1000))));
    }
}

struct Watched {
    Window window = 0;
    double mapped = -1;
    int width = 0, height = 0;
    std::vector<Window> damaged;
};

void watch_new(Watched& w, Window win) {
    XDamageCreate(dpy, win, XDamageReportRawRectangles);
    w.damaged.push_back(win);
}

// Handles creation and mapping; returns the damage report's time when `e`
// is one for the watched window (or any window before one is mapped).
bool damage_of(Watched& w, const XEvent& e) {
    if (e.type == CreateNotify && e.xcreatewindow.parent == root) watch_new(w, e.xcreatewindow.window);
    if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect && !w.window) {
        w.window = e.xmap.window;
        w.mapped = now();
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, w.window, &a);
        w.width = a.width;
        w.height = a.height;
    }
    // SDL may replace its window when it makes the renderer: watch the next.
    if (e.type == DestroyNotify && e.xdestroywindow.window == w.window) w.window = 0;
    if (e.type == ConfigureNotify && e.xconfigure.window == w.window) {
        w.width = e.xconfigure.width;
        w.height = e.xconfigure.height;
    }
    if (e.type == damageBase + XDamageNotify) {
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        return !w.window || d.drawable == w.window;
    }
    return false;
}

void begin_watch() {
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
}

void end_watch(Watched& w) {
    XSelectInput(dpy, root, NoEventMask);
    XSync(dpy, False);
    XEvent e;
    while (XPending(dpy)) XNextEvent(dpy, &e);
    w = Watched{};
}

// Waits for the window to map and draw something that is not black.
bool wait_first_picture(Watched& w, Child& c, double timeout, double* first) {
    const double until = now() + timeout;
    XEvent e;
    while (now() < until && !exited(c)) {
        if (!next_event(e, 0.05)) continue;
        if (!damage_of(w, e) || !w.window) continue;
        const double t = now();
        XImage* img = XGetImage(dpy, w.window, 0, 0, w.width, w.height, AllPlanes, ZPixmap);
        if (!img) continue;
        bool lit = false;
        for (int y = 0; y < img->height && !lit; y += 2)
            for (int x = 0; x < img->width; x += 2)
                if (XGetPixel(img, x, y) & 0xFFFFFF) {
                    lit = true;
                    break;
                }
        XDestroyImage(img);
        if (lit) {
            *first = t;
            return true;
        }
    }
    return false;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? NAN : s / static_cast<double>(v.size());
}

// utime + stime of a process, all threads, in seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = s.rfind(')');
    if (close == std::string::npos) return NAN;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Args {
    std::string mode;
    int runs = 10;
    double seconds = 20, settle = 3, fps = 70;
    int presses = 40;
    pid_t xpid = 0;
    int cell[4] = {108, 111, 21, 21};  // the player's start cell
    bool titleKey = false;
    std::string dump;  // the pictures' times, one a line
    char** command = nullptr;
};

int mode_first(const Args& a) {
    std::vector<double> maps, firsts;
    for (int run = 0; run < a.runs; ++run) {
        Watched w;
        begin_watch();
        Child c = launch(a.command);
        double first = -1;
        const bool ok = wait_first_picture(w, c, 20, &first);
        const double mapped = w.mapped, started = c.started;
        stop(c);
        end_watch(w);
        if (!ok) {
            std::fprintf(stderr, "zd_xwatch: no picture from %s\n", a.command[0]);
            return 1;
        }
        maps.push_back(mapped - started);
        firsts.push_back(first - started);
    }
    std::printf("runs %d  start->window mapped median %.1f ms (least %.1f)  start->first picture median %.1f ms (least %.1f, most %.1f)\n",
                a.runs, median(maps) * 1e3, *std::min_element(maps.begin(), maps.end()) * 1e3, median(firsts) * 1e3,
                *std::min_element(firsts.begin(), firsts.end()) * 1e3,
                *std::max_element(firsts.begin(), firsts.end()) * 1e3);
    return 0;
}

// Counts pictures (bursts of damage) until `until`, recording their times.
void collect(Watched& w, Child& c, double until, std::vector<double>* times) {
    XEvent e;
    double last = -1;
    while (now() < until && !exited(c)) {
        if (!next_event(e, std::max(0.001, until - now()))) continue;
        if (!damage_of(w, e) || !w.window) continue;
        const double t = now();
        if (last < 0 || t - last > kBurstGap) times->push_back(t);
        last = t;
    }
}

// Starts the program and waits for its first picture; false (said on
// stderr) when none comes.
bool start_until_picture(const Args& a, Watched& w, Child& c) {
    begin_watch();
    c = launch(a.command);
    double first = -1;
    if (wait_first_picture(w, c, 20, &first)) return true;
    stop(c);
    std::fprintf(stderr, "zd_xwatch: no picture from %s\n", a.command[0]);
    return false;
}

// Ends the program and the watch. False, said, when the program had ended
// by itself: what was measured is not its running.
bool stop_after_measuring(Child& c, Watched& w, const Args& a) {
    const bool alive = !exited(c);
    stop(c);
    end_watch(w);
    if (!alive) std::fprintf(stderr, "zd_xwatch: %s ended during the measurement\n", a.command[0]);
    return alive;
}

int mode_cpu(const Args& a) {
    Watched w;
    Child c;
    if (!start_until_picture(a, w, c)) return 1;
    std::vector<double> times;
    collect(w, c, now() + a.settle, &times);
    times.clear();
    const double t0 = now();
    const double c0 = cpu_seconds(c.pid), x0 = a.xpid ? cpu_seconds(a.xpid) : 0;
    collect(w, c, t0 + a.seconds, &times);
    const double t1 = now();
    const double c1 = cpu_seconds(c.pid), x1 = a.xpid ? cpu_seconds(a.xpid) : 0;
    if (!stop_after_measuring(c, w, a)) return 1;
    const double span = t1 - t0;
    std::printf("%.1f s  program %.2f %% of a core", span, 100 * (c1 - c0) / span);
    if (a.xpid) std::printf("  X server %.2f %%", 100 * (x1 - x0) / span);
    std::printf("  pictures %.1f/s\n", static_cast<double>(times.size()) / span);
    return 0;
}

int mode_pacing(const Args& a) {
    Watched w;
    Child c;
    if (!start_until_picture(a, w, c)) return 1;
    std::vector<double> times;
    collect(w, c, now() + a.settle, &times);
    times.clear();
    collect(w, c, now() + a.seconds, &times);
    const bool alive = !exited(c);
    stop(c);
    end_watch(w);
    if (!a.dump.empty())
        if (std::FILE* f = std::fopen(a.dump.c_str(), "w")) {
            for (double t : times) std::fprintf(f, "%.6f\n", t);
            std::fclose(f);
        }
    if (!alive || times.size() < 10) {
        std::fprintf(stderr, "zd_xwatch: too few pictures from %s\n", a.command[0]);
        return 1;
    }
    // Frames that changed nothing present nothing, so each picture is put
    // on the nearest slot of a fixed grid of periods from the first one; its
    // distance from the slot is its lateness. A pace that drifts moves the
    // distances steadily; a schedule that restarts steps them.
    const double period = 1.0 / a.fps;
    std::vector<double> gaps, phase;
    std::vector<int> counts(6, 0);
    int bunched = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double offset = times[i] - times[0];
        phase.push_back(offset - std::round(offset / period) * period);
        if (i == 0) continue;
        const double gap = times[i] - times[i - 1];
        const long k = std::lround(gap / period);
        ++counts[std::clamp<long>(k, 0, 5)];
        if (k == 1) gaps.push_back(gap);
        if (gap < period / 2) ++bunched;
    }
    const std::size_t tenth = std::max<std::size_t>(1, phase.size() / 10);
    const double early = median(std::vector<double>(phase.begin(), phase.begin() + tenth));
    const double lateEnd = median(std::vector<double>(phase.end() - tenth, phase.end()));
    const double centre = median(phase);
    std::vector<double> spread;
    int late = 0;
    for (double e : phase) {
        spread.push_back(std::fabs(e - centre));
        if (e - centre > 0.002) ++late;
    }
    const double span = times.back() - times.front();
    const double m = mean(gaps);
    double var = 0;
    for (double g : gaps) var += (g - m) * (g - m);
    std::printf("%.1f s  pictures %zu (%.2f/s)  gaps of 0/1/2/3/4/5+ frames: %d/%d/%d/%d/%d/%d\n", span, times.size(),
                static_cast<double>(times.size()) / span, counts[0], counts[1], counts[2], counts[3], counts[4],
                counts[5]);
    std::printf("  one-frame gaps (ms): min %.2f  p1 %.2f  median %.2f  p99 %.2f  max %.2f  sd %.3f  (period %.3f)\n",
                quantile(gaps, 0) * 1e3, quantile(gaps, 0.01) * 1e3, median(gaps) * 1e3, quantile(gaps, 0.99) * 1e3,
                quantile(gaps, 1) * 1e3, std::sqrt(var / static_cast<double>(gaps.size())) * 1e3, period * 1e3);
    std::printf("  on the %.0f fps grid: drift first->last tenth %+.2f ms (%+.0f ppm)  distance from the grid: median %.2f ms, "
                "p99 %.2f, max %.2f  pictures over 2 ms late %d  gaps under half a period %d\n",
                a.fps, (lateEnd - early) * 1e3, (lateEnd - early) / span * 1e6, quantile(spread, 0.5) * 1e3,
                quantile(spread, 0.99) * 1e3, quantile(spread, 1) * 1e3, late, bunched);
    return 0;
}

XImage* grab(const Watched& w, const PictureRect& r) {
    return XGetImage(dpy, w.window, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), AllPlanes,
                     ZPixmap);
}

// Share of pixels that changed clearly (a palette pulse step or a star is
// far below the threshold).
double changed_share(XImage* a, XImage* b) {
    int changed = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) {
            const unsigned long p = XGetPixel(a, x, y), q = XGetPixel(b, x, y);
            int d = 0;
            for (int s = 0; s < 24; s += 8)
                d += std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((q >> s) & 0xFF));
            if (d > 90) ++changed;
        }
    return static_cast<double>(changed) / (a->width * a->height);
}

void send_key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
}

int mode_latency(const Args& a) {
    int ev, err, major, minor;
    if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
        std::fprintf(stderr, "zd_xwatch: the X server has no XTEST\n");
        return 1;
    }
    Watched w;
    Child c;
    if (!start_until_picture(a, w, c)) return 1;
    XSetInputFocus(dpy, w.window, RevertToParent, CurrentTime);
    XWarpPointer(dpy, None, w.window, 0, 0, 0, 0, w.width / 2, w.height / 2);
    XSync(dpy, False);
    std::vector<double> ignored;
    collect(w, c, now() + 0.5, &ignored);
    if (a.titleKey) {
        send_key(XK_space);  // leaves the title
        collect(w, c, now() + 1.5, &ignored);
    }
    // The cell in window pixels, a pixel in from its edges so the smoothing
    // of the neighbours does not count.
    const PictureRect pic = fit_picture(w.width, w.height, false);
    const double sx = pic.w / 320.0, sy = pic.h / 200.0;
    PictureRect cell{pic.x + static_cast<int>(std::ceil((a.cell[0] + 1) * sx)),
                     pic.y + static_cast<int>(std::ceil((a.cell[1] + 1) * sy)),
                     static_cast<int>((a.cell[2] - 2) * sx), static_cast<int>((a.cell[3] - 2) * sy)};
    std::mt19937 random(8);
    std::uniform_real_distribution<double> pause(0.15, 0.35);
    std::vector<double> delays;
    int missed = 0;
    for (int i = 0; i < a.presses && !exited(c); ++i) {
        collect(w, c, now() + pause(random), &ignored);
        XImage* before = grab(w, cell);
        if (!before) break;
        const double sent = now();
        send_key(i % 2 ? XK_Right : XK_Left);
        double seen = -1;
        XEvent e;
        while (seen < 0 && now() < sent + 1.0) {
            if (!next_event(e, sent + 1.0 - now())) continue;
            if (!damage_of(w, e)) continue;
            const double t = now();
            XImage* after = grab(w, cell);
            if (!after) continue;
            if (changed_share(before, after) > 0.1) seen = t;
            XDestroyImage(after);
        }
        XDestroyImage(before);
        if (seen < 0) ++missed;
        else delays.push_back(seen - sent);
    }
    stop(c);
    end_watch(w);
    if (delays.empty()) {
        std::fprintf(stderr, "zd_xwatch: no key was seen to change the picture\n");
        return 1;
    }
    std::printf("presses %zu (missed %d)  key-down -> changed picture (ms): min %.2f  median %.2f  mean %.2f  p90 %.2f  max %.2f  (one frame = %.2f)\n",
                delays.size(), missed, quantile(delays, 0) * 1e3, median(delays) * 1e3, mean(delays) * 1e3,
                quantile(delays, 0.9) * 1e3, quantile(delays, 1) * 1e3, 1e3 / a.fps);
    return missed ? 1 : 0;
}


// The program's own window under a window manager's frame: the one whose
// _NET_WM_PID is the program's.
Window find_client(Window under, pid_t pid) {
    const Atom wmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long items, rest;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, under, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &rest, &data) ==
            Success && data) {
        const bool mine = items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        if (mine) return under;
    }
    Window rootOut, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, under, &rootOut, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = find_client(children[i], pid);
    if (children) XFree(children);
    return found;
}

long root_property(const char* name, long fallback) {
    Atom type;
    int format;
    unsigned long items, rest;
    unsigned char* data = nullptr;
    long value = fallback;
    if (XGetWindowProperty(dpy, root, XInternAtom(dpy, name, False), 0, 1, False, AnyPropertyType, &type, &format,
                           &items, &rest, &data) == Success && data) {
        if (items == 1) value = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return value;
}

void tell_root(const char* message, long value, Window about = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = about ? about : root;
    e.xclient.message_type = XInternAtom(dpy, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = value;
    e.xclient.data.l[1] = CurrentTime;
    e.xclient.data.l[2] = 0;
    XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
    XFlush(dpy);
}

// Damage on the client window until it has all been drawn again since the
// X server last said it is in sight (a window manager may take a while to
// show it: an animation, a popup over it); the time from that moment, or -1.
double wait_whole(Window client, Child& c, double timeout) {
    XWindowAttributes at{};
    XGetWindowAttributes(dpy, client, &at);
    const int cols = (at.width + 7) / 8, rows = (at.height + 7) / 8;
    std::vector<char> drawn(static_cast<std::size_t>(cols) * rows, 0);
    std::size_t left = drawn.size();
    const double until = now() + timeout;
    double from = now();
    XEvent e;
    while (left > 0 && now() < until && !exited(c)) {
        if (!next_event(e, until - now())) continue;
        if (e.type == VisibilityNotify && e.xvisibility.window == client) {
            if (e.xvisibility.state != VisibilityUnobscured) continue;
            from = now();  // in sight all over from here: all of it must come after
            std::fill(drawn.begin(), drawn.end(), 0);
            left = drawn.size();
            continue;
        }
        if (e.type != damageBase + XDamageNotify) continue;
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        if (d.drawable != client) continue;
        // Only cells drawn all over count.
        const int x0 = (d.area.x + 7) / 8, y0 = (d.area.y + 7) / 8;
        const int x1 = std::min(cols, (d.area.x + d.area.width) / 8 + ((d.area.x + d.area.width) >= at.width));
        const int y1 = std::min(rows, (d.area.y + d.area.height) / 8 + ((d.area.y + d.area.height) >= at.height));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!drawn[static_cast<std::size_t>(y) * cols + x]) {
                    drawn[static_cast<std::size_t>(y) * cols + x] = 1;
                    --left;
                }
    }
    return left == 0 ? now() - from : -1;
}

int mode_unseen(const Args& a) {
    Watched w;
    Child c;
    if (!start_until_picture(a, w, c)) return 1;
    const Window client = find_client(root, c.pid);
    if (!client) {
        stop(c);
        std::fprintf(stderr, "zd_xwatch: no window with the program's _NET_WM_PID\n");
        return 1;
    }
    XDamageCreate(dpy, client, XDamageReportRawRectangles);
    XSelectInput(dpy, client, VisibilityChangeMask);
    const bool manager = root_property("_NET_SUPPORTING_WM_CHECK", 0) != 0;
    const long desktops = root_property("_NET_NUMBER_OF_DESKTOPS", 1);
    std::vector<double> ignored;
    collect(w, c, now() + a.settle, &ignored);

    // CPU of the program and the server over the measurement, pictures
    // counted on the client window.
    auto measure = [&](const char* label) {
        const double t0 = now(), c0 = cpu_seconds(c.pid), x0 = a.xpid ? cpu_seconds(a.xpid) : 0;
        std::vector<double> times;
        collect(w, c, t0 + a.seconds, &times);
        const double span = now() - t0;
        std::printf("  %-30s program %5.2f %% of a core", label, 100 * (cpu_seconds(c.pid) - c0) / span);
        if (a.xpid) std::printf("  X server %5.2f %%", 100 * (cpu_seconds(a.xpid) - x0) / span);
        std::printf("  pictures %5.1f/s", static_cast<double>(times.size()) / span);
    };
    auto back = [&](void (*undo)(Window), Window target) {
        collect(w, c, now(), &ignored);
        undo(target);
        XSync(dpy, False);
        const double whole = wait_whole(client, c, 2.0);
        if (whole >= 0) std::printf("  in sight again: drawn whole in %.1f ms\n", whole * 1e3);
        else std::printf("  in sight again: NOT drawn whole within 2 s\n");
        collect(w, c, now() + 1.0, &ignored);
    };
    std::printf("(%s)\n", manager ? "with a window manager" : "no window manager");
    measure("in sight");
    std::printf("\n");

    // Covered all over by a window of the screen's size above it.
    static Window cover = 0;
    XSetWindowAttributes sa{};
    sa.override_redirect = True;
    sa.background_pixel = 0x404040;
    cover = XCreateWindow(dpy, root, 0, 0, static_cast<unsigned>(DisplayWidth(dpy, DefaultScreen(dpy))),
                          static_cast<unsigned>(DisplayHeight(dpy, DefaultScreen(dpy))), 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &sa);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    collect(w, c, now() + 0.5, &ignored);
    measure("covered by another window");
    back([](Window) { XDestroyWindow(dpy, cover); }, 0);

    // Hidden: sent to another desktop with a window manager, else unmapped.
    const bool byDesktop = manager && desktops > 1;
    if (byDesktop) tell_root("_NET_WM_DESKTOP", 1, client);
    else XUnmapWindow(dpy, client);
    XSync(dpy, False);
    collect(w, c, now() + 0.5, &ignored);
    measure(byDesktop ? "hidden (on another desktop)" : "hidden (unmapped)");
    if (byDesktop) back([](Window win) { tell_root("_NET_WM_DESKTOP", 0, win); }, client);
    else back([](Window win) { XMapWindow(dpy, win); }, client);

    if (manager) {
        XIconifyWindow(dpy, client, DefaultScreen(dpy));
        XSync(dpy, False);
        collect(w, c, now() + 0.5, &ignored);
        measure("minimized");
        back([](Window win) { tell_root("_NET_ACTIVE_WINDOW", 2, win); }, client);
    } else {
        std::printf("  minimized: needs a window manager\n");
    }
    if (!stop_after_measuring(c, w, a)) return 1;
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (argc < 2) {
        std::fprintf(stderr, "usage: zd_xwatch first|cpu|pacing|latency|unseen [options] -- command args...\n");
        return 2;
    }
    a.mode = argv[1];
    int i = 2;
    for (; i < argc; ++i) {
        const std::string o = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (o == "--") {
            ++i;
            break;
        } else if (o == "--runs") a.runs = std::atoi(value());
        else if (o == "--seconds") a.seconds = std::atof(value());
        else if (o == "--settle") a.settle = std::atof(value());
        else if (o == "--fps") a.fps = std::atof(value());
        else if (o == "--presses") a.presses = std::atoi(value());
        else if (o == "--xpid") a.xpid = static_cast<pid_t>(std::atoi(value()));
        else if (o == "--title-key") a.titleKey = true;
        else if (o == "--dump") a.dump = value();
        else if (o == "--cell") {
            if (std::sscanf(value(), "%d,%d,%d,%d", &a.cell[0], &a.cell[1], &a.cell[2], &a.cell[3]) != 4) return 2;
        } else {
            std::fprintf(stderr, "zd_xwatch: unknown option %s\n", o.c_str());
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "zd_xwatch: no command\n");
        return 2;
    }
    a.command = argv + i;
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "zd_xwatch: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    root = DefaultRootWindow(dpy);
    int damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageBase, &damageError)) {
        std::fprintf(stderr, "zd_xwatch: the X server has no DAMAGE\n");
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (a.mode == "first") return mode_first(a);
    if (a.mode == "cpu") return mode_cpu(a);
    if (a.mode == "pacing") return mode_pacing(a);
    if (a.mode == "latency") return mode_latency(a);
    if (a.mode == "unseen") return mode_unseen(a);
    std::fprintf(stderr, "zd_xwatch: unknown mode %s\n", a.mode.c_str());
    return 2;
}
