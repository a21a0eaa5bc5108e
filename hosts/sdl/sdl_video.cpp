// The window room: the window itself, its size and fullscreen, and whether
// anyone can see it. What it shows is the picture room's.
#include <SDL_syswm.h>

#include <algorithm>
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
    const bool full = win.ownFullscreen || (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN);
    if (full) leave_fullscreen();
    else enter_fullscreen();
    whole_picture_next();
}

void window_event(const SDL_Event& e) {
    if (e.type == SDL_RENDER_TARGETS_RESET) return picture_targets_lost();
    if (e.type == SDL_RENDER_DEVICE_RESET) return picture_device_lost();
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: whole_picture_next(); break;
        default: break;
    }
}

void open_video(const WindowOptions& options) {
    close_video();
    const int scale = initial_scale(options);
    const int minH = options.squarePixels ? 200 : 240;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    win.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, minH * scale, flags);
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
    if (options.fullscreen) enter_fullscreen();  // hidden still: it shows as it will stay
}

void close_video() {
    SDL_DelEventWatch(watch_window, nullptr);
    close_picture();
    if (win.window) SDL_DestroyWindow(win.window);
    win = WindowRoom{};
}

}  // namespace sdlhost
