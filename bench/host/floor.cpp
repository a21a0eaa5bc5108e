// The least an SDL2 program does to show a 320x200 picture at a fixed rate:
// a streaming texture filled each frame, stretched to 4:3, presented, and a
// sleep until the next frame. The game's CPU use is judged against it.
//
//   zd_floor [--fps N] [--scale N]
//
// A key going down flips the picture between dark and light grey, so the delay
// from a key to the picture can be measured against the game's.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    int fps = 70, scale = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--fps")) fps = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--scale")) scale = std::atoi(argv[i + 1]);
    }
    if (fps < 1 || scale < 1) return 2;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // paced by sleeping, as the game is
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zd_floor: %s\n", SDL_GetError());
        return 1;
    }
    const int w = 320 * scale, h = 240 * scale;
    SDL_Window* window = SDL_CreateWindow("zd floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200) : nullptr;
    if (!texture) {
        std::fprintf(stderr, "zd_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::fprintf(stderr, "zd_floor: renderer %s\n", info.name);

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    auto next = Clock::now();
    int fill = 0x30;  // a grey, so a watcher can tell the picture from an empty window
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
            if (e.type == SDL_KEYDOWN && !e.key.repeat) fill ^= 0xFF;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            std::memset(pixels, fill, static_cast<std::size_t>(pitch) * 200);
            SDL_UnlockTexture(texture);
        }
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        const SDL_Rect target{0, 0, outW, outH};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderPresent(renderer);
        next += period;
        const auto now = Clock::now();
        if (now > next + period / 2) next = now;  // late: restart the schedule
        std::this_thread::sleep_until(next);
    }
}
