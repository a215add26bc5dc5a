// bench/startup_peer: the least a program of ours can do before its first frame is seen: start
// SDL2's video on the X display, open a borderless window of the main window's size at (0, 0),
// present one frame to its plain window surface (no GPU path, as the platform layer presents)
// and wait to be ended. Started by bench/startup, which measures both programs alike.

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    int width = 785, height = 570;
    if (argc >= 3) {
        std::sscanf(argv[1], "%d", &width);
        std::sscanf(argv[2], "%d", &height);
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "startup_peer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("startup peer", 0, 0, width, height,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        std::fprintf(stderr, "startup_peer: %s\n", SDL_GetError());
        return 1;
    }
    // Two colours, so that the frame is told from a window's uniform background.
    SDL_Rect top{0, 0, width, height / 2};
    SDL_Rect bottom{0, height / 2, width, height - height / 2};
    SDL_FillRect(surface, &top, SDL_MapRGB(surface->format, 0x80, 0x60, 0x40));
    SDL_FillRect(surface, &bottom, SDL_MapRGB(surface->format, 0xF0, 0xE8, 0xD8));
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
