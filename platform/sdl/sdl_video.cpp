// The video room: the window, the picture's place and scale in it, and
// presenting the machine's screen through the palette.
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/sdl/sdl_rooms.h"

namespace sdlhost {

namespace {

constexpr const char* kTitle = "zeltrona drubis -part xiro-";

// Turns the 256 palette entries into finished pixels of the texture's format, so upload_picture
// needs one table lookup a pixel. Text mode takes the default VGA palette and leaves
// machine.palette unread. w.video.format must exist before this runs.
void build_colours() {
    const auto& palette = machine.graphicsMode ? machine.palette : kVgaDefaultPalette;
    for (int i = 0; i < 256; ++i) {
        w.video.colours[i] =
            SDL_MapRGB(w.video.format, eight_bits(palette[i][0]), eight_bits(palette[i][1]), eight_bits(palette[i][2]));
    }
    w.video.coloursBuilt = true;
}

// A GPU does the smoothing step for free; a software rasterizer (a virtual
// display, a machine without drivers) pays for it in CPU time as much as for
// presenting itself, so there the picture goes in one nearest step.
bool rasterizes_in_software() {
    SDL_RendererInfo info{};
    // A renderer that gives no information counts as software: the picture then loses its
    // smoothing, but no time is spent on a second step.
    if (SDL_GetRendererInfo(w.video.renderer, &info) != 0) return true;
    const std::string name = info.name ? info.name : "";
    if (name == "software") return true;
    // The prefix test takes in "opengl" and the "opengles" names alike. A backend of another name
    // is taken for hardware, as there is no GL string to ask for.
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* renderer = get ? get(0x1F01) : nullptr;  // GL_RENDERER
    if (!renderer) return false;
    const std::string gl = reinterpret_cast<const char*>(renderer);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software", "SwiftShader"})
        if (gl.find(soft) != std::string::npos) return true;
    return false;
}

// Takes the renderer's first format that is neither YUV nor indexed and has four bytes a pixel,
// because upload_picture writes one Uint32 for each pixel. The fallback, ARGB8888, has the same
// pixel size.
Uint32 choose_format() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w.video.renderer, &info) == 0)
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            const Uint32 f = info.texture_formats[i];
            if (!SDL_ISPIXELFORMAT_FOURCC(f) && !SDL_ISPIXELFORMAT_INDEXED(f) && SDL_BYTESPERPIXEL(f) == 4) return f;
        }
    return SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

// Builds the picture texture anew and drops the sharp one. With its size at 0, which matches no
// wanted size, draw_picture makes sharp again when it next needs it. The renderer and pixelFormat
// must be set by now.
void make_textures() {
    if (w.video.picture) SDL_DestroyTexture(w.video.picture);
    if (w.video.sharp) SDL_DestroyTexture(w.video.sharp);
    w.video.sharp = nullptr;
    w.video.sharpW = w.video.sharpH = 0;
    w.video.picture = SDL_CreateTexture(w.video.renderer, w.video.pixelFormat, SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
    if (!w.video.picture) fatal("Cannot draw in the window", SDL_GetError());
    SDL_SetTextureBlendMode(w.video.picture, SDL_BLENDMODE_NONE);
    // Nearest keeps the pixel edges hard when the picture is enlarged into sharp; the softening is
    // left to the second step.
    SDL_SetTextureScaleMode(w.video.picture, SDL_ScaleModeNearest);
    w.video.dirty = true;
}

namespace {

void upload_picture() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.video.picture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < kScreenH; ++y) {
        // The pitch is in bytes and may exceed 320 * 4 = 1280, so the row address comes from it:
        // at a pitch of 1536, row 2 starts at byte 3072.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        const std::uint8_t* src = machine.screen[y];
        for (int x = 0; x < kScreenW; ++x) row[x] = w.video.colours[src[x]];
    }
    SDL_UnlockTexture(w.video.picture);
}

// Scales in two steps when the target differs from the sharp size: nearest into sharp, then linear
// from sharp to the window, which softens just the remaining fraction. If the sizes agree, or
// smoothing is off, the picture goes straight to the target.
void draw_picture() {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(w.video.renderer, &outW, &outH);
    const PictureRect rect = fit_picture(outW, outH, w.options.squarePixels);
    const PictureRect sharp = sharp_size(rect);
    const SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    const bool exact = sharp.w == rect.w && sharp.h == rect.h;
    if (!exact && w.video.smoothing && (sharp.w != w.video.sharpW || sharp.h != w.video.sharpH)) {
        if (w.video.sharp) SDL_DestroyTexture(w.video.sharp);
        w.video.sharp = SDL_CreateTexture(w.video.renderer, w.video.pixelFormat, SDL_TEXTUREACCESS_TARGET, sharp.w, sharp.h);
        // When the texture could not be made the size stays 0, so this draw takes the single step
        // and the next one tries again.
        w.video.sharpW = w.video.sharp ? sharp.w : 0;
        w.video.sharpH = w.video.sharp ? sharp.h : 0;
        if (w.video.sharp) {
            SDL_SetTextureBlendMode(w.video.sharp, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(w.video.sharp, SDL_ScaleModeLinear);
        }
    }
    const bool twoSteps = !exact && w.video.sharp && w.video.sharpW == sharp.w && w.video.sharpH == sharp.h;
    if (twoSteps) {
        SDL_SetRenderTarget(w.video.renderer, w.video.sharp);
        SDL_RenderCopy(w.video.renderer, w.video.picture, nullptr, nullptr);
        // Drawing has to return to the window here, or the clear and the copy below would land in
        // sharp.
        SDL_SetRenderTarget(w.video.renderer, nullptr);
    }
    // The target may leave part of the window uncovered; the clear makes those borders black.
    SDL_SetRenderDrawColor(w.video.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.video.renderer);
    SDL_RenderCopy(w.video.renderer, twoSteps ? w.video.sharp : w.video.picture, nullptr, &target);
    SDL_RenderPresent(w.video.renderer);
}

}  // namespace

// Presents when the screen or the palette changed, or the window needs it.
void present(bool force) {
    if (!w.video.shown) return;
    const bool textMode = !machine.graphicsMode;
    // In text mode paletteVersion does not count, because build_colours reads the default palette
    // then. Switching between the modes is itself a palette change.
    const bool paletteChanged =
        !w.video.coloursBuilt || textMode != w.video.textModeSeen || (!textMode && w.video.paletteSeen != machine.paletteVersion);
    if (!force && !w.video.dirty && !paletteChanged && w.video.screenSeen == machine.screenVersion) return;
    // The colours must be ready before the upload that reads them. The texture holds finished
    // pixels, not indices, so a palette change alone also needs a fresh upload.
    if (paletteChanged) build_colours();
    upload_picture();
    draw_picture();
    w.video.textModeSeen = textMode;
    w.video.paletteSeen = machine.paletteVersion;
    w.video.screenSeen = machine.screenVersion;
    w.video.dirty = false;
    w.video.lastPresent = seconds();
}

void show_when_graphics() {
    // The window is created hidden and appears once the machine enters graphics mode. After that
    // the shown flag makes further calls do nothing, so callers may ask on each frame.
    if (w.video.shown || !w.video.window || !machine.graphicsMode) return;
    SDL_ShowWindow(w.video.window);
    SDL_RaiseWindow(w.video.window);
    w.video.shown = true;
    w.video.dirty = true;
}

namespace {

// Only a window manager carries out a fullscreen request. On a bare X server
// (a kiosk session) SDL then takes the window for the screen's size while it
// keeps its own, and the picture comes out cropped; so there the host moves
// and sizes the window itself. Xlib is reached through the copy SDL loaded:
// no library of its own to link.
bool window_manager_present() {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the struct the caller was built with, so it
    // has to be filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w.video.window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // RTLD_NOLOAD yields a handle only if the library is already in the process. Without one the
    // answer is true, which leads to the ordinary SDL fullscreen request.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetSelectionOwner = Window (*)(Display*, Atom);
    using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    const auto intern = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    const auto owner = reinterpret_cast<GetSelectionOwner>(dlsym(xlib, "XGetSelectionOwner"));
    const auto property = reinterpret_cast<GetWindowProperty>(dlsym(xlib, "XGetWindowProperty"));
    const auto release = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
    bool present = true;
    if (intern && owner && property && release) {
        Display* display = info.info.x11.display;
        const int screen = DefaultScreen(display);
        // A window manager owns the selection named after its screen, "WM_S0" for screen 0. No
        // owner leads to the second test below.
        const std::string selection = "WM_S" + std::to_string(screen);
        present = owner(display, intern(display, selection.c_str(), False)) != None;
        if (!present) {
            // A window manager of the newer kind may only announce itself here.
            Atom type = None;
            int format = 0;
            unsigned long items = 0, rest = 0;
            unsigned char* data = nullptr;
            const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", False);
            if (property(display, RootWindow(display, screen), check, 0, 1, False, AnyPropertyType, &type, &format,
                         &items, &rest, &data) == Success) {
                // One item is enough: the property's presence on the root window matters here, not
                // its value. The buffer Xlib returned must go back through XFree.
                present = items > 0;
                if (data) release(data);
            }
        }
    }
    // Gives back the reference dlopen took; the library stays loaded through SDL's own.
    dlclose(xlib);
    return present;
#else
    return true;
#endif
}

void enter_fullscreen() {
    if (window_manager_present()) {
        SDL_SetWindowFullscreen(w.video.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect screen{0, 0, 0, 0};
    // A failed display index is negative and becomes display 0. If the bounds can't be had, the
    // window stays as it is and ownFullscreen stays false.
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w.video.window)), &screen) != 0) return;
    // The place and size are saved before the window moves, as leave_fullscreen puts back exactly
    // these.
    SDL_GetWindowPosition(w.video.window, &w.video.windowed.x, &w.video.windowed.y);
    SDL_GetWindowSize(w.video.window, &w.video.windowed.w, &w.video.windowed.h);
    SDL_SetWindowPosition(w.video.window, screen.x, screen.y);
    SDL_SetWindowSize(w.video.window, screen.w, screen.h);
    SDL_RaiseWindow(w.video.window);
    w.video.ownFullscreen = true;
}

void leave_fullscreen() {
    // The window must leave by the way it entered: SDL knows nothing of a fullscreen the host made
    // by moving and sizing.
    if (!w.video.ownFullscreen) {
        SDL_SetWindowFullscreen(w.video.window, 0);
        return;
    }
    SDL_SetWindowSize(w.video.window, w.video.windowed.w, w.video.windowed.h);
    SDL_SetWindowPosition(w.video.window, w.video.windowed.x, w.video.windowed.y);
    w.video.ownFullscreen = false;
}

}  // namespace

void toggle_fullscreen() {
    // SDL's flag is not set for the host's own fullscreen, so both have to be asked; otherwise a
    // second toggle would enter again and save the screen's size as the windowed one.
    const bool full = w.video.ownFullscreen || (SDL_GetWindowFlags(w.video.window) & SDL_WINDOW_FULLSCREEN);
    if (full) leave_fullscreen();
    else enter_fullscreen();
    w.video.dirty = true;
}

namespace {

int initial_scale() {
    // These bounds serve if both queries fail, and give a scale of 1: 624 / 320 and 432 / 240 both
    // round down to 1.
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int pictureH = w.options.squarePixels ? 200 : 240;
    const int byWidth = (usable.w - 16) / 320;
    const int byHeight = (usable.h - 48) / pictureH;  // room for the title bar
    // On a usable area of 1920x1080 the width allows 1904 / 320 = 5 and the height 1032 / 240 = 4,
    // so the window opens at 4 times, 1280x960. A tiny screen still gets 1.
    const int fits = std::max(1, std::min(byWidth, byHeight));
    if (w.options.scale <= 0) return fits;
    if (w.options.scale > fits)
        std::fprintf(stderr, "zeltrona: --scale %d does not fit the screen; the window is %d times the picture\n",
                     w.options.scale, fits);
    return std::min(w.options.scale, fits);
}

}  // namespace

// The steps depend on each other: the renderer needs the window, the format is chosen from the
// renderer, and the textures need both. A failure on the way closes what was opened before it is
// reported.
void open_video() {
    const int scale = initial_scale();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w.video.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                (w.options.squarePixels ? 200 : 240) * scale, flags);
    if (!w.video.window) {
        // The text is copied first, because the SDL calls in close_video may replace it.
        const std::string why = SDL_GetError();
        close_video();
        fatal("Cannot open the window", why);
    }
    SDL_SetWindowMinimumSize(w.video.window, 320, w.options.squarePixels ? 200 : 240);
    w.video.renderer = SDL_CreateRenderer(w.video.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!w.video.renderer) w.video.renderer = SDL_CreateRenderer(w.video.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    // The last try asks for no features at all, so render targets may be missing; smoothing is
    // then off and draw_picture keeps to one step.
    if (!w.video.renderer) w.video.renderer = SDL_CreateRenderer(w.video.window, -1, 0);
    if (!w.video.renderer) {
        const std::string why = SDL_GetError();
        close_video();
        fatal("Cannot draw in the window", why);
    }
    w.video.smoothing = SDL_RenderTargetSupported(w.video.renderer) && !rasterizes_in_software();
    w.video.pixelFormat = choose_format();
    w.video.format = SDL_AllocFormat(w.video.pixelFormat);
    make_textures();
    if (w.options.fullscreen) enter_fullscreen();  // hidden still: it shows as it will stay
}

// Textures go before their renderer and the renderer before its window. The null tests let it run
// on a half-opened video, and the reset at the end lets it run twice.
void close_video() {
    if (w.video.sharp) SDL_DestroyTexture(w.video.sharp);
    if (w.video.picture) SDL_DestroyTexture(w.video.picture);
    if (w.video.renderer) SDL_DestroyRenderer(w.video.renderer);
    if (w.video.window) SDL_DestroyWindow(w.video.window);
    if (w.video.format) SDL_FreeFormat(w.video.format);
    w.video = Video{};
}

}  // namespace sdlhost
