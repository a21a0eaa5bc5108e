// The window room: the window itself, its size and fullscreen, and whether
// anyone can see it. What it shows is the picture room's.
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "hosts/sdl/sdl_rooms.h"
#include "os/os.h"

namespace sdlhost {

namespace {

constexpr const char* kTitle = "zeltrona drubis -part xiro-";

struct WindowRoom {
    SDL_Window* window = nullptr;
    bool shown = false;
    bool squarePixels = false;
    SDL_Rect lastWindowed{};     // the window's own place and size, out of fullscreen
    bool ownFullscreen = false;  // fullscreen done by the host itself: no window manager
    SDL_Rect windowed{};         // where the window was before that
    // Nobody can see the window: nothing is drawn until it shows again.
    bool hidden = false, minimized = false, obscured = false;
    bool watchingVisibility = false;  // the X server tells when it is covered
};

WindowRoom win;

// ---------------------------------------------------------------- Xlib

// Xlib through the copy SDL loaded: no library of our own to link, and
// nothing at all on another back end.
struct Xlib {
#if defined(SDL_VIDEO_DRIVER_X11)
    Atom (*InternAtom)(Display*, const char*, Bool) = nullptr;
    Window (*GetSelectionOwner)(Display*, Atom) = nullptr;
    int (*GetWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    int (*Free)(void*) = nullptr;
    Status (*GetWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*SelectInput)(Display*, Window, long) = nullptr;
    Display* display = nullptr;
    Window window = 0;
#endif
    bool ok = false;
};

Xlib xlib() {
    Xlib x;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win.window, &info) || info.subsystem != SDL_SYSWM_X11) return x;
    auto get = [&](auto& f, const char* name) {
        f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(os::loaded_symbol("libX11.so.6", name));  // SDL's copy
    };
    get(x.InternAtom, "XInternAtom");
    get(x.GetSelectionOwner, "XGetSelectionOwner");
    get(x.GetWindowProperty, "XGetWindowProperty");
    get(x.Free, "XFree");
    get(x.GetWindowAttributes, "XGetWindowAttributes");
    get(x.SelectInput, "XSelectInput");
    x.display = info.info.x11.display;
    x.window = info.info.x11.window;
    x.ok = x.InternAtom && x.GetSelectionOwner && x.GetWindowProperty && x.Free && x.GetWindowAttributes &&
           x.SelectInput;
#endif
    return x;
}

// ---------------------------------------------------------------- seen or not

// SDL tells of a minimized or hidden window; X11 also tells when other
// windows cover it all, if asked. Whatever shows it again repaints it whole.
int watch_window(void*, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT) {
        switch (e->window.event) {
            case SDL_WINDOWEVENT_HIDDEN: win.hidden = true; break;
            case SDL_WINDOWEVENT_MINIMIZED: win.minimized = true; break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                if (e->window.event == SDL_WINDOWEVENT_SHOWN) win.hidden = false;
                if (e->window.event == SDL_WINDOWEVENT_EXPOSED) win.obscured = false;
                win.minimized = false;
                whole_picture_next();
                break;
            default: break;
        }
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e->type == SDL_SYSWMEVENT && e->syswm.msg && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = e->syswm.msg->msg.x11.event;
        if (x.type == VisibilityNotify) {
            const bool covered = x.xvisibility.state == VisibilityFullyObscured;
            if (win.obscured && !covered) whole_picture_next();
            win.obscured = covered;
        }
    }
#endif
    return 0;
}

void watch_visibility() {
    SDL_AddEventWatch(watch_window, nullptr);
#if defined(SDL_VIDEO_DRIVER_X11)
    const Xlib x = xlib();
    XWindowAttributes attributes{};
    if (!x.ok || !x.GetWindowAttributes(x.display, x.window, &attributes)) return;
    // Added to SDL's own selection on its connection: SDL passes the events on.
    x.SelectInput(x.display, x.window, attributes.your_event_mask | VisibilityChangeMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    win.watchingVisibility = true;
#endif
}

// ---------------------------------------------------------------- fullscreen

// Only a window manager carries out a fullscreen request. On a bare X server
// (a kiosk session) SDL then takes the window for the screen's size while it
// keeps its own, and the picture comes out cropped; so there the host moves
// and sizes the window itself.
bool window_manager_present() {
#if defined(SDL_VIDEO_DRIVER_X11)
    const Xlib x = xlib();
    if (!x.ok) return true;
    const int screen = DefaultScreen(x.display);
    const std::string selection = "WM_S" + std::to_string(screen);
    bool present = x.GetSelectionOwner(x.display, x.InternAtom(x.display, selection.c_str(), False)) != None;
    if (!present) {
        // A window manager of the newer kind may only announce itself here.
        Atom type = None;
        int format = 0;
        unsigned long items = 0, rest = 0;
        unsigned char* data = nullptr;
        const Atom check = x.InternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", False);
        if (x.GetWindowProperty(x.display, RootWindow(x.display, screen), check, 0, 1, False, AnyPropertyType, &type,
                                &format, &items, &rest, &data) == Success) {
            present = items > 0;
            if (data) x.Free(data);
        }
    }
    return present;
#else
    return true;
#endif
}

void enter_fullscreen() {
    if (window_manager_present()) {
        SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect screen{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(win.window)), &screen) != 0) return;
    SDL_GetWindowPosition(win.window, &win.windowed.x, &win.windowed.y);
    SDL_GetWindowSize(win.window, &win.windowed.w, &win.windowed.h);
    SDL_SetWindowPosition(win.window, screen.x, screen.y);
    SDL_SetWindowSize(win.window, screen.w, screen.h);
    SDL_RaiseWindow(win.window);
    win.ownFullscreen = true;
}

void leave_fullscreen() {
    if (!win.ownFullscreen) {
        SDL_SetWindowFullscreen(win.window, 0);
        return;
    }
    SDL_SetWindowSize(win.window, win.windowed.w, win.windowed.h);
    SDL_SetWindowPosition(win.window, win.windowed.x, win.windowed.y);
    win.ownFullscreen = false;
}

// ---------------------------------------------------------------- opening

int initial_scale(const WindowOptions& options) {
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int pictureH = options.squarePixels ? 200 : 240;
    const int byWidth = (usable.w - 16) / 320;
    const int byHeight = (usable.h - 48) / pictureH;  // room for the title bar
    const int fits = std::max(1, std::min(byWidth, byHeight));
    if (options.scale <= 0) return fits;
    if (options.scale > fits)
        std::fprintf(stderr, "zeltrona: --scale %d does not fit the screen; the window is %d times the picture\n",
                     options.scale, fits);
    return std::min(options.scale, fits);
}

bool fullscreen_now() { return win.ownFullscreen || (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN); }

// Where the window stands while it is not fullscreen, to open it there again.
void note_windowed_place() {
    if (!win.window || fullscreen_now() || (SDL_GetWindowFlags(win.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
        return;
    SDL_GetWindowPosition(win.window, &win.lastWindowed.x, &win.lastWindowed.y);
    SDL_GetWindowSize(win.window, &win.lastWindowed.w, &win.lastWindowed.h);
    // The place asked for is the frame's, where a window manager draws one:
    // the inside's would move the window down by its title bar each time.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(win.window, &top, &left, nullptr, nullptr) == 0) {
        win.lastWindowed.x -= left;
        win.lastWindowed.y -= top;
    }
}

int picture_height(bool squarePixels) { return squarePixels ? 200 : 240; }

// The window `scale` times the picture, or the largest that fits for 0.
void size_for_scale(int scale, bool squarePixels) {
    WindowOptions o;
    o.scale = scale;
    o.squarePixels = squarePixels;
    const int s = initial_scale(o);
    SDL_SetWindowSize(win.window, 320 * s, picture_height(squarePixels) * s);
}

// The remembered place, when a display still shows some of it.
bool place_on_a_display(const WindowPlace& place) {
    const SDL_Rect r{place.x, place.y, place.w, place.h};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect d{}, both{};
        if (SDL_GetDisplayBounds(i, &d) == 0 && SDL_IntersectRect(&r, &d, &both) && both.w >= 64 && both.h >= 64)
            return true;
    }
    return false;
}

}  // namespace

bool seen_by_someone() { return !win.hidden && !win.minimized && !win.obscured; }
bool window_open() { return win.window != nullptr; }
bool window_shown() { return win.shown; }

void show_when_graphics() {
    if (win.shown || !win.window || !machine.graphicsMode) return;
    SDL_ShowWindow(win.window);
    SDL_RaiseWindow(win.window);
    win.shown = true;
    whole_picture_next();
}

void toggle_fullscreen() {
    if (fullscreen_now()) leave_fullscreen();
    else enter_fullscreen();
    whole_picture_next();
}

bool window_place(WindowPlace& out) {
    if (!win.window) return false;
    note_windowed_place();
    out.known = win.lastWindowed.w > 0 && win.lastWindowed.h > 0;
    out.x = win.lastWindowed.x;
    out.y = win.lastWindowed.y;
    out.w = win.lastWindowed.w;
    out.h = win.lastWindowed.h;
    out.fullscreen = fullscreen_now();
    return out.known;
}

void apply_video(const WindowOptions& before, const WindowOptions& now) {
    if (!win.window) return;
    if (now.squarePixels != before.squarePixels) {
        win.squarePixels = now.squarePixels;
        set_square_pixels(now.squarePixels);
        SDL_SetWindowMinimumSize(win.window, 320, picture_height(now.squarePixels));
    }
    if ((now.scale != before.scale || now.squarePixels != before.squarePixels) && !fullscreen_now())
        size_for_scale(now.scale, now.squarePixels);
    if (now.fullscreen != fullscreen_now()) toggle_fullscreen();
    whole_picture_next();
}

void set_window_icon(const std::uint32_t* argb, int size) {
    if (!win.window || size <= 0) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), size, size, 32, size * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(win.window, icon);
    SDL_FreeSurface(icon);
}

void window_event(const SDL_Event& e) {
    if (e.type == SDL_RENDER_TARGETS_RESET) return picture_targets_lost();
    if (e.type == SDL_RENDER_DEVICE_RESET) return picture_device_lost();
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            note_windowed_place();
            whole_picture_next();
            break;
        case SDL_WINDOWEVENT_MOVED: note_windowed_place(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: whole_picture_next(); break;
        default: break;
    }
}

void open_video(const WindowOptions& options) {
    close_video();
    const int scale = initial_scale(options);
    const int minH = picture_height(options.squarePixels);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320 * scale, h = minH * scale;
    const WindowPlace& place = options.place;
    if (place.known && place_on_a_display(place)) {
        x = place.x;
        y = place.y;
        if (options.scale == 0) w = std::max(320, place.w), h = std::max(minH, place.h);
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    win.window = SDL_CreateWindow(kTitle, x, y, w, h, flags);
    if (!win.window) {
        const std::string why = SDL_GetError();
        close_video();
        fatal("Cannot open the window", why);
    }
    SDL_SetWindowMinimumSize(win.window, 320, minH);
    try {
        open_picture(win.window, options);
    } catch (const FatalError&) {
        close_video();
        throw;
    }
    watch_visibility();  // after the renderer, which may have made the window anew
    win.squarePixels = options.squarePixels;
    note_windowed_place();
    if (options.fullscreen) enter_fullscreen();  // hidden still: it shows as it will stay
}

void close_video() {
    SDL_DelEventWatch(watch_window, nullptr);
    close_picture();
    if (win.window) SDL_DestroyWindow(win.window);
    win = WindowRoom{};
}

}  // namespace sdlhost
