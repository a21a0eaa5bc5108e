// The picture room: the machine's screen presented through the palette,
// with the host's overlay over and beside it. A picture costs what changed
// in it, and nothing while nobody can see the window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/common/picture_blocks.h"
#include "hosts/sdl/sdl_rooms.h"

namespace sdlhost {

namespace {

struct PictureRoom {
    SDL_Window* window = nullptr;  // the window room's, drawn into
    // Two ways to the screen: the window's own surface, where only the
    // rectangles that changed are scaled and sent (a back end with a cheap
    // one, as X11's shared memory), or a renderer and a texture of the picture.
    bool useSurface = false;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;  // 320x200 in the renderer's own format
    SDL_Texture* sharp = nullptr;    // the picture at whole multiples
    int sharpW = 0, sharpH = 0;
    bool smoothing = false;  // the two-step picture: sharp, then the fraction smoothed
    bool squarePixels = false;
    Uint32 pixelFormat = SDL_PIXELFORMAT_ARGB8888;  // of the colours below
    SDL_PixelFormat* format = nullptr;
    Uint32 colours[256] = {};
    Uint32 dim[256] = {};  // the same darkened, under the overlay's boxes
    Uint32 white = 0;
    bool coloursBuilt = false;
    bool textModeSeen = true;
    std::uint32_t screenSeen = 0, paletteSeen = 0, overlaySeen = 0;
    bool dirty = true;  // exposed, resized, or textures lost: the whole picture again
    double lastPresent = -1;

    Overlay overlay;
    std::vector<std::uint8_t> seen;  // the screen as last presented
    std::vector<Uint32> composed;    // the picture with the overlay, in window colours
    OverlayLayer layer;              // the overlay at picture size
    bool cornerInPicture = false;    // no room beside the picture: the corner is in the layer
    int outW = 0, outH = 0;          // the drawable at the last whole picture
    PictureRect placed{};
    int columnAt[kScreenW + 1] = {};  // where each picture column and row starts in the window
    int rowAt[kScreenH + 1] = {};
    SDL_Rect cornerBox{};  // the corner text beside the picture, as last drawn
};

PictureRoom pic;

// ---------------------------------------------------------------- colours

void build_colours() {
    const auto& palette = machine.graphicsMode ? machine.palette : kVgaDefaultPalette;
    for (int i = 0; i < 256; ++i) {
        const Uint8 r = eight_bits(palette[i][0]), g = eight_bits(palette[i][1]), b = eight_bits(palette[i][2]);
        pic.colours[i] = SDL_MapRGB(pic.format, r, g, b);
        pic.dim[i] = SDL_MapRGB(pic.format, under_box(r), under_box(g), under_box(b));
    }
    pic.white = SDL_MapRGB(pic.format, 255, 255, 255);
    pic.coloursBuilt = true;
}

void use_format(Uint32 pixelFormat) {
    if (pic.format && pic.pixelFormat == pixelFormat) return;
    if (pic.format) SDL_FreeFormat(pic.format);
    pic.pixelFormat = pixelFormat;
    pic.format = SDL_AllocFormat(pixelFormat);
    pic.coloursBuilt = false;
}

// A palette change: the colours anew, and the blocks that show an entry
// whose colour changed (a pulsing prize is a few cells, not the picture).
void recolour(Blocks& changed) {
    Uint32 before[256];
    std::memcpy(before, pic.colours, sizeof before);
    build_colours();
    bool differs[256];
    bool any = false;
    for (int i = 0; i < 256; ++i) any |= differs[i] = pic.colours[i] != before[i];
    if (any) add_blocks_showing(differs, changed);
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

// ---------------------------------------------------------------- composing

// The picture in window colours with the overlay over it, for the blocks
// of `r`; the screen it shows becomes the one last presented.
void compose(const BlockRect& r) {
    compose_blocks(r, pic.colours, pic.dim, pic.white, pic.layer, pic.composed, pic.seen);
}

void place_picture(int outW, int outH) {
    const PictureRect p = fit_picture(outW, outH, pic.squarePixels);
    pic.placed = p;
    pic.outW = outW;
    pic.outH = outH;
    for (int i = 0; i <= kScreenW; ++i) pic.columnAt[i] = p.x + static_cast<int>(static_cast<long long>(i) * p.w / kScreenW);
    for (int i = 0; i <= kScreenH; ++i) pic.rowAt[i] = p.y + static_cast<int>(static_cast<long long>(i) * p.h / kScreenH);
}

// ---------------------------------------------------------------- the surface

// Scales the composed blocks of `r` into the window's surface, nearest:
// each picture row once, then copied down the rows it covers.
SDL_Rect scale_into(SDL_Surface* s, const BlockRect& r) {
    const int x0 = r.x0 * 8, x1 = r.x1 * 8, y0 = r.y0 * 8, y1 = r.y1 * 8;
    const int left = pic.columnAt[x0], right = pic.columnAt[x1];
    const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
    auto row = [&](int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch) + left; };
    for (int y = y0; y < y1; ++y) {
        const int top = pic.rowAt[y], bottom = pic.rowAt[y + 1];
        if (top == bottom) continue;
        Uint32* first = row(top);
        Uint32* out = first;
        const Uint32* src = &pic.composed[static_cast<std::size_t>(y) * kScreenW];
        for (int x = x0; x < x1; ++x) {
            const Uint32 c = src[x];
            for (int n = pic.columnAt[x + 1] - pic.columnAt[x]; n > 0; --n) *out++ = c;
        }
        for (int ty = top + 1; ty < bottom; ++ty) std::memcpy(row(ty), first, bytes);
    }
    return SDL_Rect{left, pic.rowAt[y0], right - left, pic.rowAt[y1] - pic.rowAt[y0]};
}

void present_surface(bool whole, const Blocks& changed, bool cornerChanged, const Corner& corner) {
    SDL_Surface* s = SDL_GetWindowSurface(pic.window);
    if (!s) return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    std::vector<SDL_Rect> sent;
    if (whole) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    } else if (cornerChanged && pic.cornerBox.w > 0) {
        SDL_FillRect(s, &pic.cornerBox, SDL_MapRGB(s->format, 0, 0, 0));
        sent.push_back(pic.cornerBox);
    }
    for (const BlockRect& r : rects_to_send(changed)) {
        compose(r);
        sent.push_back(scale_into(s, r));
    }
    pic.cornerBox = SDL_Rect{};
    if (corner.beside) {
        if (whole || cornerChanged) {
            for (const SDL_Rect& p : corner_pixels(pic.overlay.corner, corner)) SDL_FillRect(s, &p, pic.white);
            sent.push_back(corner.box);
        }
        pic.cornerBox = corner.box;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (whole) SDL_UpdateWindowSurface(pic.window);
    else if (!sent.empty()) SDL_UpdateWindowSurfaceRects(pic.window, sent.data(), static_cast<int>(sent.size()));
}

// ---------------------------------------------------------------- the renderer

void draw_picture(const Corner& corner) {
    const PictureRect rect = pic.placed;
    const PictureRect sharp = sharp_size(rect);
    const SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    const bool exact = sharp.w == rect.w && sharp.h == rect.h;
    if (!exact && pic.smoothing && (sharp.w != pic.sharpW || sharp.h != pic.sharpH)) {
        if (pic.sharp) SDL_DestroyTexture(pic.sharp);
        pic.sharp = SDL_CreateTexture(pic.renderer, pic.pixelFormat, SDL_TEXTUREACCESS_TARGET, sharp.w, sharp.h);
        pic.sharpW = pic.sharp ? sharp.w : 0;
        pic.sharpH = pic.sharp ? sharp.h : 0;
        if (pic.sharp) {
            SDL_SetTextureBlendMode(pic.sharp, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(pic.sharp, SDL_ScaleModeLinear);
        }
    }
    const bool twoSteps = !exact && pic.sharp && pic.sharpW == sharp.w && pic.sharpH == sharp.h;
    if (twoSteps) {
        SDL_SetRenderTarget(pic.renderer, pic.sharp);
        SDL_RenderCopy(pic.renderer, pic.picture, nullptr, nullptr);
        SDL_SetRenderTarget(pic.renderer, nullptr);
    }
    SDL_SetRenderDrawColor(pic.renderer, 0, 0, 0, 255);
    SDL_RenderClear(pic.renderer);
    SDL_RenderCopy(pic.renderer, twoSteps ? pic.sharp : pic.picture, nullptr, &target);
    if (corner.beside) {
        const std::vector<SDL_Rect> pixels = corner_pixels(pic.overlay.corner, corner);
        SDL_SetRenderDrawColor(pic.renderer, 255, 255, 255, 255);
        SDL_RenderFillRects(pic.renderer, pixels.data(), static_cast<int>(pixels.size()));
    }
    SDL_RenderPresent(pic.renderer);
}

void present_renderer(bool whole, const Blocks& changed, const Corner& corner) {
    for (const BlockRect& r : rects_to_send(changed)) {
        compose(r);
        const SDL_Rect area{r.x0 * 8, r.y0 * 8, (r.x1 - r.x0) * 8, (r.y1 - r.y0) * 8};
        SDL_UpdateTexture(pic.picture, whole ? nullptr : &area,
                          &pic.composed[static_cast<std::size_t>(area.y) * kScreenW + area.x], kScreenW * 4);
    }
    draw_picture(corner);
}

bool drawable_size(int& outW, int& outH) {
    if (!pic.useSurface) return SDL_GetRendererOutputSize(pic.renderer, &outW, &outH) == 0;
    SDL_Surface* s = SDL_GetWindowSurface(pic.window);
    if (!s) return false;
    use_format(s->format->format);
    outW = s->w;
    outH = s->h;
    return true;
}

// ---------------------------------------------------------------- opening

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
    SDL_Surface* s = SDL_GetWindowSurface(pic.window);
    if (!s || s->format->BytesPerPixel != 4) return false;
    use_format(s->format->format);
    return true;
}

// A GPU does the smoothing step for free; a software rasterizer (a virtual
// display, a machine without drivers) pays for it in CPU time as much as for
// presenting itself, so there the picture goes in one nearest step.
bool rasterizes_in_software() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(pic.renderer, &info) != 0) return true;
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
    if (SDL_GetRendererInfo(pic.renderer, &info) == 0)
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            const Uint32 f = info.texture_formats[i];
            if (!SDL_ISPIXELFORMAT_FOURCC(f) && !SDL_ISPIXELFORMAT_INDEXED(f) && SDL_BYTESPERPIXEL(f) == 4) return f;
        }
    return SDL_PIXELFORMAT_ARGB8888;
}

void make_textures() {
    if (!pic.renderer) return;
    if (pic.picture) SDL_DestroyTexture(pic.picture);
    if (pic.sharp) SDL_DestroyTexture(pic.sharp);
    pic.sharp = nullptr;
    pic.sharpW = pic.sharpH = 0;
    pic.picture = SDL_CreateTexture(pic.renderer, pic.pixelFormat, SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
    if (!pic.picture) fatal("Cannot draw in the window", SDL_GetError());
    SDL_SetTextureBlendMode(pic.picture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(pic.picture, SDL_ScaleModeNearest);
    pic.dirty = true;
}

void open_renderer() {
    pic.renderer = SDL_CreateRenderer(pic.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!pic.renderer) pic.renderer = SDL_CreateRenderer(pic.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!pic.renderer) pic.renderer = SDL_CreateRenderer(pic.window, -1, 0);
    if (!pic.renderer) fatal("Cannot draw in the window", SDL_GetError());
    pic.smoothing = SDL_RenderTargetSupported(pic.renderer) && !rasterizes_in_software();
    use_format(choose_format());
    make_textures();
}

}  // namespace

void present(bool force) {
    if (!window_shown() || !seen_by_someone()) return;
    const bool textMode = !machine.graphicsMode;
    const bool paletteChanged =
        !pic.coloursBuilt || textMode != pic.textModeSeen || (!textMode && pic.paletteSeen != machine.paletteVersion);
    const bool overlayChanged = pic.overlaySeen != pic.overlay.version;
    const bool screenChanged = pic.screenSeen != machine.screenVersion;
    if (!force && !pic.dirty && !paletteChanged && !overlayChanged && !screenChanged) return;
    int outW = 0, outH = 0;
    if (!drawable_size(outW, outH)) return;

    const bool whole = force || pic.dirty || !pic.coloursBuilt || outW != pic.outW || outH != pic.outH;
    Blocks changed = whole ? all_blocks() : (screenChanged ? changed_blocks(pic.seen) : Blocks{});
    if (whole) {
        build_colours();
        place_picture(outW, outH);
    } else if (paletteChanged) {
        recolour(changed);
    }
    const Corner corner = place_corner(pic.overlay.corner, outW, pic.placed);
    const bool cornerInPicture = !corner.beside && !pic.overlay.corner.empty();
    if (whole || overlayChanged || cornerInPicture != pic.cornerInPicture) {
        const Blocks before = pic.layer.blocks;
        pic.cornerInPicture = cornerInPicture;
        build_overlay_layer(pic.overlay, cornerInPicture, pic.layer);
        for (int row = 0; row < kBlockRows; ++row) changed[row] |= before[row] | pic.layer.blocks[row];
    }
    const bool anything = whole || (overlayChanged && (corner.beside || pic.cornerBox.w > 0)) || any_block(changed);
    if (anything) {
        if (pic.useSurface) present_surface(whole, changed, overlayChanged, corner);
        else present_renderer(whole, changed, corner);
        pic.lastPresent = seconds();
    }
    pic.textModeSeen = textMode;
    pic.paletteSeen = machine.paletteVersion;
    pic.screenSeen = machine.screenVersion;
    pic.overlaySeen = pic.overlay.version;
    pic.dirty = false;
}

void present_if_due(double period) {
    if (pic.dirty || seconds() - pic.lastPresent >= period) present();
}

void whole_picture_next() { pic.dirty = true; }

void picture_targets_lost() {
    pic.sharpW = pic.sharpH = 0;
    pic.dirty = true;
}

void picture_device_lost() { make_textures(); }

void colours_anew() { pic.coloursBuilt = false; }

void set_overlay(const std::vector<OverlayLine>& lines, const std::string& corner) {
    pic.overlay.lines = lines;
    pic.overlay.corner = corner;
    ++pic.overlay.version;
}

bool presents_on_surface() { return pic.useSurface; }

void set_square_pixels(bool on) {
    pic.squarePixels = on;
    pic.dirty = true;
}

void open_picture(SDL_Window* window, const WindowOptions& options) {
    close_picture();
    pic.window = window;
    pic.squarePixels = options.squarePixels;
    pic.useSurface = surface_suits() && open_surface();
    if (!pic.useSurface) open_renderer();  // after the surface's window, if it failed: a renderer replaces it
    pic.seen.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 0);
    pic.composed.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 0);
}

void close_picture() {
    if (pic.sharp) SDL_DestroyTexture(pic.sharp);
    if (pic.picture) SDL_DestroyTexture(pic.picture);
    if (pic.renderer) SDL_DestroyRenderer(pic.renderer);
    if (pic.format) SDL_FreeFormat(pic.format);
    pic = PictureRoom{};
}

}  // namespace sdlhost
