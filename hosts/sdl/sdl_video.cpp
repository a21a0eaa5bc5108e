// The video room: the window, the picture's place and scale in it, and
// presenting the machine's screen through the palette, with the host's
// overlay over and beside it. A picture costs what changed in it, and
// nothing while nobody can see the window.
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os.h"
#include <type_traits>

#include "hosts/sdl/sdl_rooms.h"

namespace sdlhost {

namespace {

constexpr const char* kTitle = "zeltrona drubis -part xiro-";
constexpr std::uint64_t kAllColumns = (std::uint64_t{1} << kBlockCols) - 1;
// Past this many rectangles one X request each costs more than sending
// the rows whole.
constexpr std::size_t kMostRects = 48;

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
    if (!SDL_GetWindowWMInfo(w.video.window, &info) || info.subsystem != SDL_SYSWM_X11) return x;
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
            case SDL_WINDOWEVENT_HIDDEN: w.video.hidden = true; break;
            case SDL_WINDOWEVENT_MINIMIZED: w.video.minimized = true; break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                if (e->window.event == SDL_WINDOWEVENT_SHOWN) w.video.hidden = false;
                if (e->window.event == SDL_WINDOWEVENT_EXPOSED) w.video.obscured = false;
                w.video.minimized = false;
                w.video.dirty = true;
                break;
            default: break;
        }
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e->type == SDL_SYSWMEVENT && e->syswm.msg && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = e->syswm.msg->msg.x11.event;
        if (x.type == VisibilityNotify) {
            const bool covered = x.xvisibility.state == VisibilityFullyObscured;
            if (w.video.obscured && !covered) w.video.dirty = true;
            w.video.obscured = covered;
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
    w.video.watchingVisibility = true;
#endif
}

// ---------------------------------------------------------------- colours

void build_colours() {
    const auto& palette = machine.graphicsMode ? machine.palette : kVgaDefaultPalette;
    for (int i = 0; i < 256; ++i) {
        const Uint8 r = eight_bits(palette[i][0]), g = eight_bits(palette[i][1]), b = eight_bits(palette[i][2]);
        w.video.colours[i] = SDL_MapRGB(w.video.format, r, g, b);
        w.video.dim[i] = SDL_MapRGB(w.video.format, r / 4, g / 4, b / 4);
    }
    w.video.white = SDL_MapRGB(w.video.format, 255, 255, 255);
    w.video.coloursBuilt = true;
}

void use_format(Uint32 pixelFormat) {
    if (w.video.format && w.video.pixelFormat == pixelFormat) return;
    if (w.video.format) SDL_FreeFormat(w.video.format);
    w.video.pixelFormat = pixelFormat;
    w.video.format = SDL_AllocFormat(pixelFormat);
    w.video.coloursBuilt = false;
}

// ---------------------------------------------------------------- what changed

struct BlockRect {
    int x0, y0, x1, y1;  // in blocks, the ends excluded
};

Blocks all_blocks() {
    Blocks b;
    b.fill(kAllColumns);
    return b;
}

// The blocks whose pixels differ from the screen last presented.
Blocks changed_blocks() {
    Blocks changed{};
    for (int row = 0; row < kBlockRows; ++row) {
        std::uint64_t bits = 0;
        for (int y = row * 8; y < row * 8 + 8; ++y) {
            const std::uint8_t* now = machine.screen[y];
            const std::uint8_t* then = &w.video.seen[static_cast<std::size_t>(y) * kScreenW];
            if (std::memcmp(now, then, kScreenW) == 0) continue;
            for (int c = 0; c < kBlockCols; ++c) {
                std::uint64_t a, b;
                std::memcpy(&a, now + c * 8, 8);
                std::memcpy(&b, then + c * 8, 8);
                bits |= std::uint64_t{a != b} << c;
            }
        }
        changed[row] = bits;
    }
    return changed;
}

// A palette change: the colours anew, and the blocks that show an entry
// whose colour changed (a pulsing prize is a few cells, not the picture).
void recolour(Blocks& changed) {
    Uint32 before[256];
    std::memcpy(before, w.video.colours, sizeof before);
    build_colours();
    bool differs[256];
    bool any = false;
    for (int i = 0; i < 256; ++i) any |= differs[i] = w.video.colours[i] != before[i];
    if (!any) return;
    for (int y = 0; y < kScreenH; ++y) {
        const std::uint8_t* row = machine.screen[y];
        std::uint64_t& bits = changed[y / 8];
        for (int c = 0; c < kBlockCols; ++c) {
            if ((bits >> c) & 1) continue;
            const std::uint8_t* p = row + c * 8;
            if (differs[p[0]] | differs[p[1]] | differs[p[2]] | differs[p[3]] | differs[p[4]] | differs[p[5]] |
                differs[p[6]] | differs[p[7]])
                bits |= std::uint64_t{1} << c;
        }
    }
}

// Runs of blocks in each row, joined downwards where the next row has the
// same run.
std::vector<BlockRect> rects_of(const Blocks& blocks) {
    std::vector<BlockRect> done, open, next;
    for (int row = 0; row <= kBlockRows; ++row) {
        const std::uint64_t bits = row < kBlockRows ? blocks[row] : 0;
        next.clear();
        for (int c = 0; c < kBlockCols;) {
            if (!((bits >> c) & 1)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < kBlockCols && ((bits >> end) & 1)) ++end;
            const auto same = std::find_if(open.begin(), open.end(), [&](const BlockRect& r) { return r.x0 == c && r.x1 == end; });
            if (same != open.end()) {
                next.push_back(BlockRect{c, same->y0, end, row + 1});
                open.erase(same);
            } else {
                next.push_back(BlockRect{c, row, end, row + 1});
            }
            c = end;
        }
        done.insert(done.end(), open.begin(), open.end());
        open.swap(next);
    }
    return done;
}

// Few enough rectangles: each row's runs as one, then all as one.
std::vector<BlockRect> rects_to_send(Blocks blocks) {
    std::vector<BlockRect> rects = rects_of(blocks);
    if (rects.size() <= kMostRects) return rects;
    for (auto& bits : blocks)
        if (bits) {
            const int first = __builtin_ctzll(bits), last = 63 - __builtin_clzll(bits);
            bits = ((std::uint64_t{1} << (last + 1)) - 1) & ~((std::uint64_t{1} << first) - 1);
        }
    rects = rects_of(blocks);
    if (rects.size() <= kMostRects) return rects;
    BlockRect all{kBlockCols, kBlockRows, 0, 0};
    for (const BlockRect& r : rects)
        all = BlockRect{std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
    return {all};
}

// ---------------------------------------------------------------- the overlay

struct Corner {
    bool beside = false;  // drawn in the bars beside the picture
    SDL_Rect box{};       // where, in window pixels
    int size = 1;         // of a font pixel
};

// The corner text goes in the window's top right corner when the bars
// beside or above the picture have room for it at no less than half the
// picture's scale; else over the picture's own top right corner.
Corner place_corner(const std::string& text, int outW, const PictureRect& picture) {
    Corner corner;
    if (text.empty()) return corner;
    const int n = static_cast<int>(text.size());
    const int full = std::max(1, std::min(picture.w / kScreenW, picture.h / kScreenH));
    const int right = outW - picture.x - picture.w, top = picture.y;
    for (int s = full; s >= std::max(1, (full + 1) / 2); --s) {
        const int textW = n * 8 * s, textH = 8 * s, margin = 2 * s;
        if (textW + 2 * margin <= outW && (right >= textW + 2 * margin || top >= textH + 2 * margin)) {
            corner.beside = true;
            corner.size = s;
            corner.box = SDL_Rect{outW - margin - textW, margin, textW, textH};
            return corner;
        }
    }
    return corner;
}

// The lit pixels of the corner text as squares.
std::vector<SDL_Rect> corner_pixels(const std::string& text, const Corner& corner) {
    std::vector<SDL_Rect> pixels;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* glyph = kFont8x8[static_cast<std::uint8_t>(text[i])];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (glyph[y] & (0x80 >> x))
                    pixels.push_back(SDL_Rect{corner.box.x + (static_cast<int>(i) * 8 + x) * corner.size,
                                              corner.box.y + y * corner.size, corner.size, corner.size});
    }
    return pixels;
}

// Draws the overlay at picture size into the layer: a box two pixels
// wider than each line's text cells, then the text over all the boxes.
void build_layer(bool cornerInPicture) {
    std::vector<OverlayLine> lines = w.overlay.lines;
    const std::string& corner = w.overlay.corner;
    if (cornerInPicture && !corner.empty())
        lines.push_back(OverlayLine{corner, kBlockCols - static_cast<int>(corner.size()), 0});
    std::fill(w.video.layer.begin(), w.video.layer.end(), 0);
    w.video.layerBlocks.fill(0);
    auto mark = [&](int x, int y, std::uint8_t what) {
        if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return;
        w.video.layer[static_cast<std::size_t>(y) * kScreenW + x] = what;
        w.video.layerBlocks[y / 8] |= std::uint64_t{1} << (x / 8);
    };
    for (const OverlayLine& line : lines) {
        if (line.text.empty()) continue;  // no box around nothing
        const int x0 = line.col * 8 - 2, x1 = (line.col + static_cast<int>(line.text.size())) * 8 + 2;
        for (int y = line.row * 8 - 2; y < line.row * 8 + 10; ++y)
            for (int x = x0; x < x1; ++x) mark(x, y, 1);
    }
    for (const OverlayLine& line : lines)
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            const std::uint8_t* glyph = kFont8x8[static_cast<std::uint8_t>(line.text[i])];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (glyph[y] & (0x80 >> x)) mark((line.col + static_cast<int>(i)) * 8 + x, line.row * 8 + y, 2);
        }
}

// ---------------------------------------------------------------- composing

// The picture in window colours with the overlay over it, for the blocks
// of `r`; the screen it shows becomes the one last presented.
void compose(const BlockRect& r) {
    const int x0 = r.x0 * 8, x1 = r.x1 * 8;
    const std::uint64_t columns = ((std::uint64_t{1} << r.x1) - 1) & ~((std::uint64_t{1} << r.x0) - 1);
    for (int y = r.y0 * 8; y < r.y1 * 8; ++y) {
        const std::uint8_t* src = machine.screen[y];
        Uint32* out = &w.video.composed[static_cast<std::size_t>(y) * kScreenW];
        for (int x = x0; x < x1; ++x) out[x] = w.video.colours[src[x]];
        std::memcpy(&w.video.seen[static_cast<std::size_t>(y) * kScreenW + x0], src + x0, static_cast<std::size_t>(x1 - x0));
        if (!(w.video.layerBlocks[y / 8] & columns)) continue;
        const std::uint8_t* layer = &w.video.layer[static_cast<std::size_t>(y) * kScreenW];
        for (int x = x0; x < x1; ++x)
            if (layer[x]) out[x] = layer[x] == 2 ? w.video.white : w.video.dim[src[x]];
    }
}

void place_picture(int outW, int outH) {
    const PictureRect p = fit_picture(outW, outH, w.options.squarePixels);
    w.video.placed = p;
    w.video.outW = outW;
    w.video.outH = outH;
    for (int i = 0; i <= kScreenW; ++i) w.video.columnAt[i] = p.x + static_cast<int>(static_cast<long long>(i) * p.w / kScreenW);
    for (int i = 0; i <= kScreenH; ++i) w.video.rowAt[i] = p.y + static_cast<int>(static_cast<long long>(i) * p.h / kScreenH);
}

// ---------------------------------------------------------------- the surface

// Scales the composed blocks of `r` into the window's surface, nearest:
// each picture row once, then copied down the rows it covers.
SDL_Rect scale_into(SDL_Surface* s, const BlockRect& r) {
    const int x0 = r.x0 * 8, x1 = r.x1 * 8, y0 = r.y0 * 8, y1 = r.y1 * 8;
    const int left = w.video.columnAt[x0], right = w.video.columnAt[x1];
    const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
    auto row = [&](int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch) + left; };
    for (int y = y0; y < y1; ++y) {
        const int top = w.video.rowAt[y], bottom = w.video.rowAt[y + 1];
        if (top == bottom) continue;
        Uint32* first = row(top);
        Uint32* out = first;
        const Uint32* src = &w.video.composed[static_cast<std::size_t>(y) * kScreenW];
        for (int x = x0; x < x1; ++x) {
            const Uint32 c = src[x];
            for (int n = w.video.columnAt[x + 1] - w.video.columnAt[x]; n > 0; --n) *out++ = c;
        }
        for (int ty = top + 1; ty < bottom; ++ty) std::memcpy(row(ty), first, bytes);
    }
    return SDL_Rect{left, w.video.rowAt[y0], right - left, w.video.rowAt[y1] - w.video.rowAt[y0]};
}

void present_surface(bool whole, const Blocks& changed, bool cornerChanged, const Corner& corner) {
    SDL_Surface* s = SDL_GetWindowSurface(w.video.window);
    if (!s) return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    std::vector<SDL_Rect> sent;
    if (whole) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    } else if (cornerChanged && w.video.cornerBox.w > 0) {
        SDL_FillRect(s, &w.video.cornerBox, SDL_MapRGB(s->format, 0, 0, 0));
        sent.push_back(w.video.cornerBox);
    }
    for (const BlockRect& r : rects_to_send(changed)) {
        compose(r);
        sent.push_back(scale_into(s, r));
    }
    w.video.cornerBox = SDL_Rect{};
    if (corner.beside) {
        if (whole || cornerChanged) {
            for (const SDL_Rect& p : corner_pixels(w.overlay.corner, corner)) SDL_FillRect(s, &p, w.video.white);
            sent.push_back(corner.box);
        }
        w.video.cornerBox = corner.box;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (whole) SDL_UpdateWindowSurface(w.video.window);
    else if (!sent.empty()) SDL_UpdateWindowSurfaceRects(w.video.window, sent.data(), static_cast<int>(sent.size()));
}

// ---------------------------------------------------------------- the renderer

void draw_picture(const Corner& corner) {
    const PictureRect rect = w.video.placed;
    const PictureRect sharp = sharp_size(rect);
    const SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    const bool exact = sharp.w == rect.w && sharp.h == rect.h;
    if (!exact && w.video.smoothing && (sharp.w != w.video.sharpW || sharp.h != w.video.sharpH)) {
        if (w.video.sharp) SDL_DestroyTexture(w.video.sharp);
        w.video.sharp = SDL_CreateTexture(w.video.renderer, w.video.pixelFormat, SDL_TEXTUREACCESS_TARGET, sharp.w, sharp.h);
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
        SDL_SetRenderTarget(w.video.renderer, nullptr);
    }
    SDL_SetRenderDrawColor(w.video.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.video.renderer);
    SDL_RenderCopy(w.video.renderer, twoSteps ? w.video.sharp : w.video.picture, nullptr, &target);
    if (corner.beside) {
        const std::vector<SDL_Rect> pixels = corner_pixels(w.overlay.corner, corner);
        SDL_SetRenderDrawColor(w.video.renderer, 255, 255, 255, 255);
        SDL_RenderFillRects(w.video.renderer, pixels.data(), static_cast<int>(pixels.size()));
    }
    SDL_RenderPresent(w.video.renderer);
}

void present_renderer(bool whole, const Blocks& changed, const Corner& corner) {
    for (const BlockRect& r : rects_to_send(changed)) {
        compose(r);
        const SDL_Rect area{r.x0 * 8, r.y0 * 8, (r.x1 - r.x0) * 8, (r.y1 - r.y0) * 8};
        SDL_UpdateTexture(w.video.picture, whole ? nullptr : &area,
                          &w.video.composed[static_cast<std::size_t>(area.y) * kScreenW + area.x], kScreenW * 4);
    }
    draw_picture(corner);
}

bool drawable_size(int& outW, int& outH) {
    if (!w.video.useSurface) return SDL_GetRendererOutputSize(w.video.renderer, &outW, &outH) == 0;
    SDL_Surface* s = SDL_GetWindowSurface(w.video.window);
    if (!s) return false;
    use_format(s->format->format);
    outW = s->w;
    outH = s->h;
    return true;
}

}  // namespace

bool seen_by_someone() { return !w.video.hidden && !w.video.minimized && !w.video.obscured; }

void make_textures() {
    if (!w.video.renderer) return;
    if (w.video.picture) SDL_DestroyTexture(w.video.picture);
    if (w.video.sharp) SDL_DestroyTexture(w.video.sharp);
    w.video.sharp = nullptr;
    w.video.sharpW = w.video.sharpH = 0;
    w.video.picture = SDL_CreateTexture(w.video.renderer, w.video.pixelFormat, SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
    if (!w.video.picture) fatal("Cannot draw in the window", SDL_GetError());
    SDL_SetTextureBlendMode(w.video.picture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(w.video.picture, SDL_ScaleModeNearest);
    w.video.dirty = true;
}

// Presents what changed in the screen, the palette or the overlay, or the
// whole picture when the window needs it; nothing while nobody sees it.
void present(bool force) {
    if (!w.video.shown || !seen_by_someone()) return;
    const bool textMode = !machine.graphicsMode;
    const bool paletteChanged =
        !w.video.coloursBuilt || textMode != w.video.textModeSeen || (!textMode && w.video.paletteSeen != machine.paletteVersion);
    const bool overlayChanged = w.video.overlaySeen != w.overlay.version;
    const bool screenChanged = w.video.screenSeen != machine.screenVersion;
    if (!force && !w.video.dirty && !paletteChanged && !overlayChanged && !screenChanged) return;
    int outW = 0, outH = 0;
    if (!drawable_size(outW, outH)) return;

    const bool whole = force || w.video.dirty || !w.video.coloursBuilt || outW != w.video.outW || outH != w.video.outH;
    Blocks changed = whole ? all_blocks() : (screenChanged ? changed_blocks() : Blocks{});
    if (whole) {
        build_colours();
        place_picture(outW, outH);
    } else if (paletteChanged) {
        recolour(changed);
    }
    const Corner corner = place_corner(w.overlay.corner, outW, w.video.placed);
    const bool cornerInPicture = !corner.beside && !w.overlay.corner.empty();
    if (whole || overlayChanged || cornerInPicture != w.video.cornerInPicture) {
        const Blocks before = w.video.layerBlocks;
        w.video.cornerInPicture = cornerInPicture;
        build_layer(cornerInPicture);
        for (int row = 0; row < kBlockRows; ++row) changed[row] |= before[row] | w.video.layerBlocks[row];
    }
    const bool anything =
        whole || (overlayChanged && (corner.beside || w.video.cornerBox.w > 0)) ||
        std::any_of(changed.begin(), changed.end(), [](std::uint64_t bits) { return bits != 0; });
    if (anything) {
        if (w.video.useSurface) present_surface(whole, changed, overlayChanged, corner);
        else present_renderer(whole, changed, corner);
        w.video.lastPresent = seconds();
    }
    w.video.textModeSeen = textMode;
    w.video.paletteSeen = machine.paletteVersion;
    w.video.screenSeen = machine.screenVersion;
    w.video.overlaySeen = w.overlay.version;
    w.video.dirty = false;
}

void show_when_graphics() {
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
        SDL_SetWindowFullscreen(w.video.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect screen{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w.video.window)), &screen) != 0) return;
    SDL_GetWindowPosition(w.video.window, &w.video.windowed.x, &w.video.windowed.y);
    SDL_GetWindowSize(w.video.window, &w.video.windowed.w, &w.video.windowed.h);
    SDL_SetWindowPosition(w.video.window, screen.x, screen.y);
    SDL_SetWindowSize(w.video.window, screen.w, screen.h);
    SDL_RaiseWindow(w.video.window);
    w.video.ownFullscreen = true;
}

void leave_fullscreen() {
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
    const bool full = w.video.ownFullscreen || (SDL_GetWindowFlags(w.video.window) & SDL_WINDOW_FULLSCREEN);
    if (full) leave_fullscreen();
    else enter_fullscreen();
    w.video.dirty = true;
}

namespace {

int initial_scale() {
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int pictureH = w.options.squarePixels ? 200 : 240;
    const int byWidth = (usable.w - 16) / 320;
    const int byHeight = (usable.h - 48) / pictureH;  // room for the title bar
    const int fits = std::max(1, std::min(byWidth, byHeight));
    if (w.options.scale <= 0) return fits;
    if (w.options.scale > fits)
        std::fprintf(stderr, "zeltrona: --scale %d does not fit the screen; the window is %d times the picture\n",
                     w.options.scale, fits);
    return std::min(w.options.scale, fits);
}

// The window's own surface where the back end gives a cheap one and sends
// only the rectangles asked for (X11 through shared memory; the dummy and
// offscreen drivers in memory). Elsewhere SDL would make that surface a
// texture of the whole window, uploaded whole each time: there a renderer
// and a 320x200 texture cost less. ZD_PRESENT=surface or renderer chooses,
// for measuring both.
bool surface_suits() {
    if (const char* asked = std::getenv("ZD_PRESENT"); asked && *asked) return std::strcmp(asked, "renderer") != 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    return name == "x11" || name == "dummy" || name == "offscreen";
}

bool open_surface() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // X11's own, not a texture of the whole window
    SDL_Surface* s = SDL_GetWindowSurface(w.video.window);
    if (!s || s->format->BytesPerPixel != 4) return false;
    use_format(s->format->format);
    return true;
}

// A GPU does the smoothing step for free; a software rasterizer (a virtual
// display, a machine without drivers) pays for it in CPU time as much as for
// presenting itself, so there the picture goes in one nearest step.
bool rasterizes_in_software() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w.video.renderer, &info) != 0) return true;
    const std::string name = info.name ? info.name : "";
    if (name == "software") return true;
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

Uint32 choose_format() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w.video.renderer, &info) == 0)
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            const Uint32 f = info.texture_formats[i];
            if (!SDL_ISPIXELFORMAT_FOURCC(f) && !SDL_ISPIXELFORMAT_INDEXED(f) && SDL_BYTESPERPIXEL(f) == 4) return f;
        }
    return SDL_PIXELFORMAT_ARGB8888;
}

void open_renderer() {
    w.video.renderer = SDL_CreateRenderer(w.video.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!w.video.renderer) w.video.renderer = SDL_CreateRenderer(w.video.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!w.video.renderer) w.video.renderer = SDL_CreateRenderer(w.video.window, -1, 0);
    if (!w.video.renderer) {
        const std::string why = SDL_GetError();
        close_video();
        fatal("Cannot draw in the window", why);
    }
    w.video.smoothing = SDL_RenderTargetSupported(w.video.renderer) && !rasterizes_in_software();
    use_format(choose_format());
    make_textures();
}

}  // namespace

void open_video() {
    const int scale = initial_scale();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w.video.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                (w.options.squarePixels ? 200 : 240) * scale, flags);
    if (!w.video.window) {
        const std::string why = SDL_GetError();
        close_video();
        fatal("Cannot open the window", why);
    }
    SDL_SetWindowMinimumSize(w.video.window, 320, w.options.squarePixels ? 200 : 240);
    w.video.useSurface = surface_suits() && open_surface();
    if (!w.video.useSurface) open_renderer();  // after the surface's window, if it failed: a renderer replaces it
    w.video.seen.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 0);
    w.video.composed.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 0);
    w.video.layer.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 0);
    watch_visibility();  // after the renderer, which may have made the window anew
    if (w.options.fullscreen) enter_fullscreen();  // hidden still: it shows as it will stay
}

void close_video() {
    SDL_DelEventWatch(watch_window, nullptr);
    if (w.video.sharp) SDL_DestroyTexture(w.video.sharp);
    if (w.video.picture) SDL_DestroyTexture(w.video.picture);
    if (w.video.renderer) SDL_DestroyRenderer(w.video.renderer);
    if (w.video.window) SDL_DestroyWindow(w.video.window);
    if (w.video.format) SDL_FreeFormat(w.video.format);
    w.video = Video{};
}

}  // namespace sdlhost
