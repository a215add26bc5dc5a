// bench/tree: what a tree of some ten thousand rows costs, shaped like an
// archive (4 CDs > 4 years > 12 issues > 51 articles: 10 004 items), filling a
// headless 1280 × 800 window. Not a test: it prints numbers for a person to read.
//
//   tree [--repeats N]
//
// Each figure is the median over the repeats, beside a 60 Hz frame (16.7 ms)
// as a share of it: expanding every group (from all collapsed, laid out
// again), scrolling to the last row and back, one stepwise scroll of a row,
// a window frame (tick) with the tree open in the middle, and the tree's own
// draw onto a 1280 × 800 memory surface.

#include "gadgets/tree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "graphics/surface.h"
#include "system/application.h"
#include "ui/window.h"

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 800;
constexpr double frame_ms = 1000.0 / 60;

constexpr int cds = 4;
constexpr int years = 4;
constexpr int issues = 12;
constexpr int articles = 51;

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <class F>
double time_median(int repeats, F body) {
    std::vector<double> spent;
    for (int i = 0; i < repeats; ++i) {
        const double start = now_ms();
        body();
        spent.push_back(now_ms() - start);
    }
    return median(spent);
}

void report(const char* what, double ms) {
    std::printf("%-44s %10.4f ms  %7.3f frames\n", what, ms, ms / frame_ms);
}

std::vector<zObjectBase*> build(zTree& tree) {
    std::vector<zObjectBase*> groups;
    auto add = [&](zString* item, zObjectBase* under) {
        if (under == nullptr) {
            tree.append(item);
        } else {
            tree.append(item, under);
        }
        return item;
    };
    for (int c = 1; c <= cds; ++c) {
        zObjectBase* cd = add(new zString(32, "CD %d", c), nullptr);
        groups.push_back(cd);
        for (int y = 0; y < years; ++y) {
            zObjectBase* year = add(new zString(32, "%d", 1990 + (c - 1) * years + y), cd);
            groups.push_back(year);
            for (int i = 1; i <= issues; ++i) {
                zObjectBase* issue = add(new zString(32, "Issue %d/%d", i, 90 + y), year);
                groups.push_back(issue);
                for (int a = 1; a <= articles; ++a)
                    add(new zString(64, "Article %d: a title of ordinary length", a), issue);
            }
        }
    }
    return groups;
}

int run(int repeats) {
    zWindow window(0, 0, window_width, window_height);
    window.show(1);
    window.tick();

    auto* tree = new zTree(0, 0, window_width, window_height, 10);
    window.add_drawable(tree);
    double start = now_ms();
    const std::vector<zObjectBase*> groups = build(*tree);
    tree->get_shown_count();
    const double build_ms = now_ms() - start;

    std::printf("%u items, %zu groups, window %d x %d, %d repeats; one frame is %.1f ms\n",
                tree->get_count(), groups.size(), window_width, window_height, repeats, frame_ms);
    report("building (append every item, laid out)", build_ms);

    // Collapsing is left out of the timing: each repeat starts from all closed.
    std::vector<double> expanding;
    zUInt32 layouts = 0;
    for (int i = 0; i < repeats; ++i) {
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) tree->collapse(*it);
        tree->get_shown_count();
        const zUInt32 layouts_before = tree->get_layout_count();
        start = now_ms();
        for (zObjectBase* group : groups) tree->expand(group);
        tree->get_shown_count();
        expanding.push_back(now_ms() - start);
        layouts = tree->get_layout_count() - layouts_before;
    }
    const int shown = static_cast<int>(tree->get_shown_count());
    report("expanding every group", median(expanding));
    std::printf("  (%u layout passes for %zu expansions, %d rows shown)\n", layouts, groups.size(),
                shown);

    report("scroll_to the last row and back", time_median(repeats, [&] {
               tree->scroll_to(shown - 1, 0);
               tree->scroll_to(0, 0);
           }));

    // Row by row through the middle of the list, each step timed alone.
    tree->scroll_to(shown / 2, 0);
    int at = shown / 2;
    report("one stepwise scroll (a row down)",
           time_median(repeats * 10, [&] { tree->scroll_to(++at, 0); }));

    tree->scroll_to(shown / 2, 0);
    window.tick();
    report("window frame (tick), tree in the middle", time_median(repeats, [&] { window.tick(); }));

    std::unique_ptr<zSurfaceBase> memory(
        window.get_surface()->create_memory_surface_new(window_width, window_height));
    report("tree draw onto a memory surface", time_median(repeats, [&] {
               memory->clear();
               tree->draw(*memory, 0);
           }));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int repeats = 21;
    for (int i = 1; i < argc; i += 2) {
        if (std::string(argv[i]) == "--repeats" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[i + 1]));
        } else {
            std::fprintf(stderr, "usage: tree [--repeats N]\n");
            return 2;
        }
    }
    return vx_entry(nullptr, zString(), [&](zApplication&) {
        try {
            return run(repeats);
        } catch (const zSimpleEx& e) {
            std::fprintf(stderr, "failed: %s\n", e.get_message().c_str());
            return 1;
        }
    });
}
