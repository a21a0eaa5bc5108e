// Presenting one picture through SDL, in the steps the window host takes:
// the 256-entry colour table, the lookup of the 64,000 palette indices into
// a streaming texture, its upload, and the drawing and present of the
// window. The host keeps its conversion to itself, so this is the same loop
// over machine.screen and a colour table made with SDL_MapRGB.
//
// Needs a display: run under X (e.g. Xvfb) or with SDL_VIDEODRIVER=offscreen.
// SDL_RENDER_DRIVER picks the renderer as it does for the game.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "hosts/common/window_logic.h"

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    SDL_Texture* sharp = nullptr;
    SDL_PixelFormat* format = nullptr;
    Uint32 pixelFormat = SDL_PIXELFORMAT_ARGB8888;
    std::uint32_t colours[256] = {};
    const char* name = "";

    Window() {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "present_bench: %s\n", SDL_GetError());
            std::exit(1);
        }
        int scale = 3;
        if (const char* s = std::getenv("ZD_BENCH_SCALE")) scale = std::max(1, std::atoi(s));
        window = SDL_CreateWindow("zd present bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                  240 * scale, 0);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) {
            std::fprintf(stderr, "present_bench: %s\n", SDL_GetError());
            std::exit(1);
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        name = info.name;
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            const Uint32 f = info.texture_formats[i];
            if (!SDL_ISPIXELFORMAT_FOURCC(f) && !SDL_ISPIXELFORMAT_INDEXED(f) && SDL_BYTESPERPIXEL(f) == 4) {
                pixelFormat = f;
                break;
            }
        }
        format = SDL_AllocFormat(pixelFormat);
        picture = SDL_CreateTexture(renderer, pixelFormat, SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
        SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);

        // A busy picture: every index, in no order a cache would favour.
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) machine.screen[y][x] = static_cast<std::uint8_t>((x * 7 + y * 13) ^ y);
        std::memcpy(machine.palette, kVgaDefaultPalette, sizeof machine.palette);
        build_colours();
        pump();
    }

    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }

    void build_colours() {
        for (int i = 0; i < 256; ++i) {
            auto eight = [](int v) { return static_cast<Uint8>((v * 255 + 31) / 63); };
            colours[i] = SDL_MapRGB(format, eight(machine.palette[i][0]), eight(machine.palette[i][1]),
                                    eight(machine.palette[i][2]));
        }
    }

    static void convert(void* pixels, int pitch, const std::uint32_t* table) {
        for (int y = 0; y < kScreenH; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
            const std::uint8_t* src = machine.screen[y];
            for (int x = 0; x < kScreenW; ++x) row[x] = table[src[x]];
        }
    }

    void upload() {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(picture, nullptr, &pixels, &pitch) != 0) return;
        convert(pixels, pitch, colours);
        SDL_UnlockTexture(picture);
    }

    // The host's drawing: whole multiples first, then the leftover fraction
    // smoothed, into the largest 4:3 rectangle.
    void draw(SDL_Texture* source, bool sharpen) {
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        const PictureRect rect = fit_picture(outW, outH, false);
        const PictureRect big = sharp_size(rect);
        const SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
        const bool twoSteps = sharpen && !(big.w == rect.w && big.h == rect.h) && SDL_RenderTargetSupported(renderer);
        if (twoSteps && !sharp) {
            sharp = SDL_CreateTexture(renderer, pixelFormat, SDL_TEXTUREACCESS_TARGET, big.w, big.h);
            SDL_SetTextureBlendMode(sharp, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear);
        }
        if (twoSteps && sharp) {
            SDL_SetRenderTarget(renderer, sharp);
            SDL_RenderCopy(renderer, source, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, twoSteps && sharp ? sharp : source, nullptr, &target);
        SDL_RenderPresent(renderer);
    }
};

Window& win() {
    static Window w;
    return w;
}

void BM_ColourTable(benchmark::State& state) {
    Window& w = win();
    for (auto _ : state) {
        w.build_colours();
        benchmark::DoNotOptimize(w.colours);
    }
    state.SetLabel(w.name);
}
BENCHMARK(BM_ColourTable);

// The lookup alone, into plain memory.
void BM_LookupToMemory(benchmark::State& state) {
    Window& w = win();
    // Half a page away from the screen modulo 4 KiB, as a texture's pixels
    // usually happen to be: at the same offset every load would wait on a
    // store 4 KiB away, which no real upload suffers.
    std::vector<std::uint32_t> buffer(kScreenW * kScreenH + 2048);
    const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
    const auto want = (reinterpret_cast<std::uintptr_t>(machine.screen) + 2048) % 4096;
    auto* out = reinterpret_cast<std::uint32_t*>(base + (want + 4096 - base % 4096) % 4096);
    for (auto _ : state) {
        Window::convert(out, kScreenW * 4, w.colours);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenW * kScreenH);
}
BENCHMARK(BM_LookupToMemory);

// Lock, lookup, unlock: the unlock hands the pixels to the renderer.
void BM_LookupIntoTexture(benchmark::State& state) {
    Window& w = win();
    for (auto _ : state) w.upload();
    state.SetLabel(w.name);
}
BENCHMARK(BM_LookupIntoTexture);

// Everything one changed frame costs the host: lookup, upload, draw, present.
void BM_PresentPicture(benchmark::State& state) {
    Window& w = win();
    for (auto _ : state) {
        w.upload();
        w.draw(w.picture, true);
        w.pump();
    }
    state.SetLabel(w.name);
}
BENCHMARK(BM_PresentPicture)->UseRealTime();

// The floor's frame: a blank texture filled and presented in one stretch.
void BM_PresentBlank(benchmark::State& state) {
    Window& w = win();
    for (auto _ : state) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(w.picture, nullptr, &pixels, &pitch) == 0) {
            std::memset(pixels, 0, static_cast<std::size_t>(pitch) * kScreenH);
            SDL_UnlockTexture(w.picture);
        }
        w.draw(w.picture, false);
        w.pump();
    }
    state.SetLabel(w.name);
}
BENCHMARK(BM_PresentBlank)->UseRealTime();

}  // namespace
