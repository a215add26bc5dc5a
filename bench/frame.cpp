// bench/frame: the cost of a window's frame on a real X display. A 1280 × 800
// window holds a finished 1280 × 800 page (an off-screen surface copied each
// frame) under a few hundred chrome-like drawables (buttons: a fill, a border,
// a label). Not a test: it prints numbers for a person to read.
//
//   with_display.sh frame [--frames N] [--idle SECONDS] [--chrome N] [--labels 0|1]
//                         [--backdrop 0|1]
//
// It prints the median and fastest forced full frame (window tick: frame hook,
// clear, page copy, chrome, mouse tick, present; what every frame of a moving
// pointer costs), the floor (presenting a finished frame alone, the least any
// drawn frame costs) and their ratio; the parts of a frame alone (clear, page
// copy, chrome); the cost of a frame-timer pass with nothing new; then the
// process's CPU time over the idle period with the window's frame timer on the
// idle list, the main loop running and nothing happening, as a share of one
// core, with the frames drawn meanwhile. The page is the window's opaque
// backdrop (frames leave out the clear under it) unless --backdrop 0.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "graphics/surface.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/present.h"
#include "platform/window_system.h"
#include "system/application.h"
#include "system/timer.h"
#include "ui/draw_base.h"
#include "ui/window.h"

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 800;

struct Options {
    int frames = 300;
    double idle_seconds = 10;
    int chrome = 300;
    bool labels = true;
    bool backdrop = true;
};

// The finished page: copied whole onto the window each frame.
class zPageCopy : public zDrawBase {
public:
    explicit zPageCopy(zSurfaceBase* page) : page_(page) {}
    void get_bounds(int& left, int& top, int& right, int& bottom) const override {
        left = 0, top = 0, right = page_->get_width(), bottom = page_->get_height();
    }
    void draw(zSurfaceBase& surface, int) override { surface.transcribe(*page_, 0, 0); }

private:
    zSurfaceBase* page_;
};

// A button of the chrome: a fill, a bevel and a short label.
class zChromeButton : public zDrawBase {
public:
    zChromeButton(int x, int y, int width, int height, zString label, bool labelled)
        : x_(x), y_(y), width_(width), height_(height), label_(label), labelled_(labelled) {}
    void get_bounds(int& left, int& top, int& right, int& bottom) const override {
        left = x_, top = y_, right = x_ + width_, bottom = y_ + height_;
    }
    void draw(zSurfaceBase& surface, int) override {
        surface.set_colour(zColour(60, 70, 90));
        surface.fill_rectangle(x_, y_, width_, height_);
        surface.draw_bevel(x_, y_, width_, height_, z_bevel_raised, zColour(200, 200, 210),
                           zColour(20, 20, 30), zColour(0, 0, 0));
        if (!labelled_) return;
        surface.set_colour(zColour(230, 230, 230));
        surface.text(label_, x_ + 4, y_ + 3);
    }

private:
    int x_, y_, width_, height_;
    zString label_;
    bool labelled_;
};

double now_seconds();

// Times each frame's drawing (clear, page, chrome), apart from presenting it.
class zTimedWindow : public zWindow {
public:
    using zWindow::zWindow;
    void render(int elapsed) override {
        const double start = now_seconds();
        zWindow::render(elapsed);
        rendering.push_back(now_seconds() - start);
    }
    std::vector<double> rendering;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void pump_pending() {
    vxp::Message m;
    while (vxp::peek_message(m, vxp::null_window, 0, 0, vxp::pm::remove)) {
        vxp::translate_message(m);
        vxp::dispatch_message(m);
    }
}

int quit_from_timer(zSimpleFunc*) {
    quit();
    return 0;
}

int run(const Options& o) {
    zTimedWindow window(0, 0, window_width, window_height);
    window.set_title(zString("vx frame bench"));
    window.show(1);
    // Until the window is mapped its first frames would measure nothing real.
    for (int i = 0; i < 50; ++i) {
        pump_pending();
        window.tick();
        vxp::sleep_ms(10);
    }

    std::unique_ptr<zSurfaceBase> page(
        window.get_surface()->create_memory_surface_new(window_width, window_height));
    for (int y = 0; y < window_height; y += 8) {
        page->set_colour(zColour(static_cast<std::uint8_t>(y % 256), 128,
                                 static_cast<std::uint8_t>(255 - y % 256)));
        page->fill_rectangle(0, y, window_width, 8);
    }
    window.add_drawable(new zPageCopy(page.get()));
    window.set_opaque_backdrop(o.backdrop);
    const int columns = 20;
    for (int i = 0; i < o.chrome; ++i) {
        const int x = 8 + (i % columns) * 63;
        const int y = 8 + (i / columns) * 26;
        window.add_drawable(new zChromeButton(x, y, 58, 22, zString(32, "Item %d", i), o.labels));
    }

    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(o.frames));
    window.rendering.clear();
    for (int i = 0; i < o.frames; ++i) {
        pump_pending();
        const double start = now_seconds();
        window.tick();
        times.push_back(now_seconds() - start);
    }

    // The floor: a finished frame presented, nothing drawn.
    auto& surface = static_cast<zSurface&>(*window.get_surface());
    std::vector<double> floor;
    for (int i = 0; i < o.frames; ++i) {
        pump_pending();
        const double start = now_seconds();
        vxp::present(window.get_window(), *surface.get_draw_target());
        floor.push_back(now_seconds() - start);
    }

    // The parts of a frame one by one: what each memory pass and the chrome cost.
    auto time_part = [&](auto part) {
        std::vector<double> spent;
        for (int i = 0; i < o.frames; ++i) {
            const double start = now_seconds();
            part();
            spent.push_back(now_seconds() - start);
        }
        return median(spent) * 1000;
    };
    zSurfaceBase& drawn = *window.get_surface();
    const double clear_ms = time_part([&] { drawn.clear(); });
    const double page_ms = time_part([&] { drawn.transcribe(*page, 0, 0); });
    const double chrome_ms = time_part([&] {
        for (zUInt32 i = 1; i < window.get_root().get_count(); ++i)
            window.get_root().get_at(i)->draw(drawn, 0);
    });
    window.tick();

    // A frame-timer pass with nothing new since the last frame.
    std::vector<double> quiet;
    window.tick();
    for (int i = 0; i < o.frames; ++i) {
        const double start = now_seconds();
        window.tick_if_new();
        quiet.push_back(now_seconds() - start);
    }

    const double frame_ms = median(times) * 1000;
    const double render_ms = median(window.rendering) * 1000;
    const double floor_ms = median(floor) * 1000;
    std::printf(
        "window %d x %d, %d chrome drawables (%s) over a copied %d x %d page (%s), %d frames\n",
        window_width, window_height, o.chrome, o.labels ? "labelled" : "no labels", window_width,
        window_height, o.backdrop ? "opaque backdrop" : "cleared under", o.frames);
    std::printf("forced full frame: median %.3f ms, fastest %.3f ms\n", frame_ms,
                *std::min_element(times.begin(), times.end()) * 1000);
    std::printf("floor (present only): median %.3f ms; frame / floor %.2f\n", floor_ms,
                floor_ms > 0 ? frame_ms / floor_ms : 0.0);

    std::printf("drawing within the forced frames (clear, page, chrome): median %.3f ms\n",
                render_ms);
    std::printf(
        "parts: clear %.3f ms (left out under the backdrop), page copy %.3f ms, chrome %.3f ms\n",
        clear_ms, page_ms, chrome_ms);
    std::printf("frame-timer pass with nothing new: median %.4f ms\n", median(quiet) * 1000);

    // Idle: the main loop runs frames from the idle list until a timer quits it.
    window.set_frame_timer(true, 0);
    const std::uint64_t frames_before = window.get_frame_count();
    zTimer stop(false, nullptr, static_cast<int>(o.idle_seconds * 1000),
                new zSimpleFunc(&quit_from_timer), 0);
    const double cpu_start = cpu_seconds();
    const double wall_start = now_seconds();
    main_loop();
    const double cpu = cpu_seconds() - cpu_start;
    const double wall = now_seconds() - wall_start;
    std::printf("idle: %.1f s with the window open: CPU %.3f s, %.2f %% of one core, %llu frames\n",
                wall, cpu, wall > 0 ? 100 * cpu / wall : 0.0,
                static_cast<unsigned long long>(window.get_frame_count() - frames_before));
    window.set_frame_timer(false, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Each figure shows as soon as it is known.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--frames") {
            o.frames = std::max(1, std::atoi(argv[i + 1]));
        } else if (flag == "--idle") {
            o.idle_seconds = std::max(0.1, std::atof(argv[i + 1]));
        } else if (flag == "--labels") {
            o.labels = std::atoi(argv[i + 1]) != 0;
        } else if (flag == "--backdrop") {
            o.backdrop = std::atoi(argv[i + 1]) != 0;
        } else if (flag == "--chrome") {
            o.chrome = std::max(0, std::atoi(argv[i + 1]));
        } else {
            std::fprintf(stderr,
                         "usage: frame [--frames N] [--idle SECONDS] [--chrome N] [--labels 0|1] "
                         "[--backdrop 0|1]\n");
            return 2;
        }
    }
    std::string error;
    if (!vxp::start_native_backend(&error)) {
        std::fprintf(stderr, "no display: %s\n", error.c_str());
        return 1;
    }
    const int code = vx_entry(nullptr, zString(), [&](zApplication&) {
        try {
            return run(o);
        } catch (const zSimpleEx& e) {
            std::fprintf(stderr, "failed: %s\n", e.get_message().c_str());
            return 1;
        }
    });
    vxp::stop_native_backend();
    return code;
}
