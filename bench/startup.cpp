// bench/startup: the time from exec of VellixArchive to its main window's first frame on screen,
// with the full-size index, and its resident memory at that moment; beside a bare SDL2 program
// that opens a window of the same size and presents one frame (bench/startup_peer: the floor).
// Not a test: it prints numbers for a person to read. Run under a display:
//
//   platform/tests/with_display.sh build/release/bench/startup [--index DIR] [--seed N]
//       [--runs N] [--trace]
//
// The frame is observed from outside, from the X server alone: the DAMAGE extension on the root
// window reports every drawing on the screen, and a window's first frame is the first drawing
// inside it after the server mapped it whose result, read back from the screen, is not all one
// colour (a window's background is one colour; SDL's windows have none, so mapping one draws
// nothing). At that moment the program is stopped (SIGSTOP) and its /proc status read.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/png_writer.h"

#ifndef MKARCHIVE_PATH
#define MKARCHIVE_PATH "mkarchive"
#endif
#ifndef MKSKIN_PATH
#define MKSKIN_PATH "mkskin"
#endif
#ifndef VELLIX_ARCHIVE_PATH
#define VELLIX_ARCHIVE_PATH "VellixArchive"
#endif
#ifndef STARTUP_PEER_PATH
#define STARTUP_PEER_PATH "startup_peer"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The main window's title, and its size when it opens at its minimum.
constexpr const char* main_title = "Vellix Archive";
constexpr int main_width = 785, main_height = 570;
// Only turns a program that never shows its window into a failure.
constexpr double deadline_ms = 120000;

struct Options {
    std::string index;
    int seed = 1;
    int runs = 11;
    bool trace = false;
};

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void run_tool(const std::string& command) {
    std::printf("making: %s\n", command.c_str());
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// What /proc says of a process, in KiB.
struct Memory {
    long rss = 0, hwm = 0, anon = 0, file = 0, shmem = 0;
    long index = 0;  // resident pages of the index files' mappings
};

long status_field(const std::string& text, const char* name) {
    const std::size_t at = text.find(std::string("\n") + name + ":");
    if (at == std::string::npos) return 0;
    return std::strtol(text.c_str() + at + std::strlen(name) + 2, nullptr, 10);
}

Memory read_memory(pid_t pid) {
    Memory m;
    const std::string dir = "/proc/" + std::to_string(pid) + "/";
    std::ifstream status(dir + "status");
    std::stringstream text;
    text << "\n" << status.rdbuf();
    const std::string s = text.str();
    m.rss = status_field(s, "VmRSS");
    m.hwm = status_field(s, "VmHWM");
    m.anon = status_field(s, "RssAnon");
    m.file = status_field(s, "RssFile");
    m.shmem = status_field(s, "RssShmem");
    std::ifstream smaps(dir + "smaps");
    std::string line;
    bool in_index = false;
    while (std::getline(smaps, line)) {
        // A mapping's header line starts with its address range; its fields follow.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' ')) {
            in_index = line.find("VXSearch.") != std::string::npos;
        } else if (in_index && line.rfind("Rss:", 0) == 0) {
            m.index += std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return m;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool meets(const Rect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// One top-level window of the program under measure.
struct Shown {
    std::string title;
    Rect rect;
    double mapped = -1, first_frame = -1;
    // When it was last drawn inside since the last look at its pixels: of the drawings read
    // together the latest, so that the time never comes before the frame.
    double touched = -1;
};

// What one start of a program gave: the times from exec, in ms.
struct Start {
    std::vector<std::pair<std::string, double>> marks;  // windows mapped and first frames
    double first_frame = -1;                            // of the window waited for
    Memory memory;
};

class Observer {
public:
    Observer() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) throw std::runtime_error("no X display (run under Xvfb)");
        root_ = DefaultRootWindow(display_);
        int error_base = 0;
        if (!XDamageQueryExtension(display_, &damage_event_, &error_base))
            throw std::runtime_error("the X server has no DAMAGE extension");
        XSelectInput(display_, root_, SubstructureNotifyMask);
        damage_ = XDamageCreate(display_, root_, XDamageReportRawRectangles);
        screen_ = Rect{0, 0, DisplayWidth(display_, DefaultScreen(display_)),
                       DisplayHeight(display_, DefaultScreen(display_))};
        pid_atom_ = XInternAtom(display_, "_NET_WM_PID", False);
        name_atom_ = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8_atom_ = XInternAtom(display_, "UTF8_STRING", False);
        XSync(display_, False);
    }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;
    ~Observer() {
        XDamageDestroy(display_, damage_);
        XCloseDisplay(display_);
    }

    // Starts the program and follows its windows until the one with the title shows its first
    // frame; the program is then stopped, measured and ended. The picture of that frame goes to
    // the shot file when one is named.
    Start measure(const std::vector<std::string>& args, const std::string& title,
                  const std::string& shot, bool trace) {
        drain();
        Start start;
        std::map<Window, Shown> windows;
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        // What the programs say (the sound library's complaints without a sound card) only
        // with --trace.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const double t0 = now_ms();
        const int spawned =
            posix_spawn(&pid, argv[0], trace ? nullptr : &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
        auto mark = [&](const std::string& what, double at) {
            start.marks.emplace_back(what, at - t0);
            if (trace) std::printf("  %9.3f ms  %s\n", at - t0, what.c_str());
        };
        bool done = false;
        while (!done) {
            if (XPending(display_) == 0) {
                pollfd p{ConnectionNumber(display_), POLLIN, 0};
                poll(&p, 1, 50);
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    throw std::runtime_error(args[0] + " ended before its first frame");
                if (now_ms() - t0 > deadline_ms) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                    throw std::runtime_error(args[0] + " showed no frame in time");
                }
            }
            // Every event at hand, then one look at each window drawn in.
            while (XPending(display_) > 0) {
                XEvent e;
                XNextEvent(display_, &e);
                const double at = now_ms();
                if (e.type == MapNotify && e.xmap.event == root_) {
                    Shown s;
                    if (!describe(e.xmap.window, pid, &s)) continue;
                    s.mapped = at;
                    mark("mapped \"" + s.title + "\"", at);
                    windows[e.xmap.window] = s;
                } else if (e.type == ConfigureNotify && e.xconfigure.event == root_) {
                    auto it = windows.find(e.xconfigure.window);
                    if (it != windows.end())
                        it->second.rect = Rect{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width,
                                               e.xconfigure.height};
                } else if (e.type == UnmapNotify && e.xunmap.event == root_) {
                    auto it = windows.find(e.xunmap.window);
                    if (it != windows.end()) {
                        mark("unmapped \"" + it->second.title + "\"", at);
                        windows.erase(it);
                    }
                } else if (e.type == damage_event_ + XDamageNotify) {
                    const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
                    const Rect area{d.area.x, d.area.y, d.area.width, d.area.height};
                    for (auto& [id, s] : windows) {
                        if (s.first_frame < 0 && s.rect.meets(area)) s.touched = at;
                    }
                }
            }
            for (auto& [id, s] : windows) {
                if (s.touched < 0) continue;
                const double drawn_at = s.touched;
                s.touched = -1;
                std::vector<std::uint8_t> rgb;
                const Rect seen = clipped(s.rect);
                if (!read_pixels(seen, &rgb) || uniform(rgb)) continue;
                s.first_frame = drawn_at;
                mark("first frame of \"" + s.title + "\"", drawn_at);
                if (s.title != title) continue;
                kill(pid, SIGSTOP);
                start.first_frame = drawn_at - t0;
                start.memory = read_memory(pid);
                if (!shot.empty()) {
                    std::ofstream(shot, std::ios::binary)
                        << vxp::encode_png_rgb(seen.width, seen.height, rgb);
                }
                done = true;
                break;
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // The server has let go of the program's windows once it says so for each of them.
        XSync(display_, False);
        while (!windows.empty()) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == UnmapNotify && e.xunmap.event == root_) windows.erase(e.xunmap.window);
            if (e.type == DestroyNotify && e.xdestroywindow.event == root_)
                windows.erase(e.xdestroywindow.window);
        }
        return start;
    }

private:
    // The events left from before (the last program's windows going away).
    void drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
        }
    }

    // A window of the process (by _NET_WM_PID where it says), with its title and place.
    bool describe(Window w, pid_t pid, Shown* s) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, w, &a)) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, w, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            const long owner = count == 1 && format == 32 ? *reinterpret_cast<long*>(data) : pid;
            XFree(data);
            if (owner != pid) return false;
        }
        data = nullptr;
        if (XGetWindowProperty(display_, w, name_atom_, 0, 256, False, utf8_atom_, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            s->title.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        s->rect = Rect{a.x, a.y, a.width, a.height};
        return true;
    }

    Rect clipped(const Rect& r) const {
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.width, screen_.width);
        const int y1 = std::min(r.y + r.height, screen_.height);
        return Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }

    // What the screen shows there, as RGB rows.
    bool read_pixels(const Rect& r, std::vector<std::uint8_t>* rgb) {
        if (r.width <= 0 || r.height <= 0) return false;
        XImage* image = XGetImage(display_, root_, r.x, r.y, static_cast<unsigned>(r.width),
                                  static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        rgb->resize(static_cast<std::size_t>(r.width) * r.height * 3);
        std::uint8_t* out = rgb->data();
        // 32-bit pixels are read in place: XGetPixel would cost the observer milliseconds a
        // look, while the program it watches goes on.
        const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
        for (int y = 0; y < r.height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < r.width; ++x) {
                const unsigned long p = direct ? row[x] : XGetPixel(image, x, y);
                *out++ = static_cast<std::uint8_t>((p & image->red_mask) >> 16);
                *out++ = static_cast<std::uint8_t>((p & image->green_mask) >> 8);
                *out++ = static_cast<std::uint8_t>(p & image->blue_mask);
            }
        }
        XDestroyImage(image);
        return true;
    }

    static bool uniform(const std::vector<std::uint8_t>& rgb) {
        for (std::size_t i = 3; i + 2 < rgb.size(); i += 3)
            if (std::memcmp(&rgb[i], &rgb[0], 3) != 0) return false;
        return true;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Damage damage_ = 0;
    int damage_event_ = 0;
    Rect screen_;
    Atom pid_atom_ = None, name_atom_ = None, utf8_atom_ = None;
};

// The program folder: the index and browse tree, the skin, and settings that open the main window
// at (0, 0) with the archive path at the index.
fs::path program_folder_for(const fs::path& index, const fs::path& skin, const fs::path& beside) {
    const fs::path dir = beside / ("startup-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto place = [&](const fs::path& from, const char* name) {
        std::error_code error;
        fs::create_hard_link(from / name, dir / name, error);
        if (error) fs::copy_file(from / name, dir / name);
    };
    for (const char* name : {"VXSearch.symbols", "VXSearch.issues", "browse.db"})
        place(index, name);
    for (const char* name : {"vellix.pak", "intro.pak"}) place(skin, name);
    return dir;
}

// Each start sees the settings of a first start.
void reset_settings(const fs::path& dir, const fs::path& index) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("VXSearch.", 0) != 0 && name != "browse.db" && name != "vellix.pak" &&
            name != "intro.pak")
            fs::remove_all(entry.path());
    }
    std::ofstream(dir / "VellixArchive.INI", std::ios::binary)
        << "[COMMON]\nVellixPath=" << index.string() << "/\n[Position]\nX=0\nY=0\n";
}

struct Spread {
    double median = 0, low = 0, high = 0, q1 = 0, q3 = 0;
};

Spread spread_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    Spread s;
    if (v.empty()) return s;
    s.median = v[v.size() / 2];
    s.low = v.front();
    s.high = v.back();
    s.q1 = v[v.size() / 4];
    s.q3 = v[(v.size() * 3) / 4];
    return s;
}

void print_row(const char* label, const std::vector<double>& values, const char* unit) {
    const Spread s = spread_of(values);
    std::printf("  %-40s median %7.1f  quartiles %7.1f - %-7.1f  range %7.1f - %-7.1f %s\n", label,
                s.median, s.q1, s.q3, s.low, s.high, unit);
}

double mib(long kib) {
    return kib / 1024.0;
}

// The starts of one kind, step by step.
class Series {
public:
    explicit Series(std::string name) : name_(std::move(name)) {}
    void add(const Start& start, bool counted) {
        if (!counted) return;
        for (const auto& [what, at] : start.marks) steps_[what].push_back(at);
        if (order_.empty())
            for (const auto& mark : start.marks) order_.push_back(mark.first);
        const Memory& m = start.memory;
        memory_["VmRSS"].push_back(mib(m.rss));
        memory_["  of it anonymous (RssAnon)"].push_back(mib(m.anon));
        memory_["  of it files and shared"].push_back(mib(m.file + m.shmem));
        memory_["  of it the index's pages"].push_back(mib(m.index));
        memory_["  VmRSS less the index's pages"].push_back(mib(m.rss - m.index));
        memory_["VmHWM"].push_back(mib(m.hwm));
    }
    void print_times() const {
        std::printf("%s\n", name_.c_str());
        for (const std::string& step : order_) print_row(step.c_str(), steps_.at(step), "ms");
    }
    void print_memory() const {
        std::printf("%s\n", name_.c_str());
        for (const char* row :
             {"VmRSS", "  of it anonymous (RssAnon)", "  of it files and shared",
              "  of it the index's pages", "  VmRSS less the index's pages", "VmHWM"})
            print_row(row, memory_.at(row), "MiB");
    }

private:
    std::string name_;
    std::vector<std::string> order_;
    std::map<std::string, std::vector<double>> steps_;
    std::map<std::string, std::vector<double>> memory_;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--index") {
            o.index = value();
        } else if (a == "--seed") {
            o.seed = std::stoi(value());
        } else if (a == "--runs") {
            o.runs = std::max(1, std::stoi(value()));
        } else if (a == "--trace") {
            o.trace = true;
        } else {
            throw std::runtime_error(
                "usage: startup [--index DIR] [--seed N] [--runs N] [--trace]");
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        const fs::path beside = fs::canonical("/proc/self/exe").parent_path();
        const fs::path index =
            fs::absolute(o.index.empty() ? beside / ("index-full-seed" + std::to_string(o.seed))
                                         : fs::path(o.index));
        if (!fs::exists(index / "VXSearch.symbols") || !fs::exists(index / "VXSearch.issues"))
            run_tool(shell_quoted(MKARCHIVE_PATH) + " --out " + shell_quoted(index.string()) +
                     " --size full --seed " + std::to_string(o.seed) + " --index-only");
        const fs::path skin = index.string() + "-skin";
        if (!fs::exists(skin / "vellix.pak") || !fs::exists(skin / "intro.pak"))
            run_tool(shell_quoted(MKSKIN_PATH) + " --out " + shell_quoted(skin.string()) +
                     " --browse " + shell_quoted((index / "browse.db").string()) + " >/dev/null");
        const fs::path dir = program_folder_for(index, skin, beside);
        setenv("VX_PROGRAM_DIR", (dir.string() + "/").c_str(), 1);

        std::printf("index: %s (VXSearch.symbols %.1f MiB, VXSearch.issues %.1f MiB)\n",
                    index.c_str(), fs::file_size(index / "VXSearch.symbols") / 1048576.0,
                    fs::file_size(index / "VXSearch.issues") / 1048576.0);
        std::printf(
            "first frame: seen from the X server (DAMAGE on the root window, then the window's\n"
            "pixels read back until they are not all one colour); memory read from /proc with\n"
            "the program stopped at that moment. %d runs each, taking turns, after one start of\n"
            "each not counted (the files are in the page cache: warm starts).\n\n",
            o.runs);
        std::fflush(stdout);

        Observer screen;
        const std::vector<std::string> program{VELLIX_ARCHIVE_PATH};
        const std::vector<std::string> peer{STARTUP_PEER_PATH, std::to_string(main_width),
                                            std::to_string(main_height)};
        // A first start writes the settings' defaults; a later one finds them.
        Series first("VellixArchive, first start"), later("VellixArchive, later start");
        Series floor("peer (bare SDL2 window)");
        const fs::path shot = beside / "startup_first_frame.png";
        const fs::path peer_shot = beside / "startup_peer_frame.png";
        for (int run = -1; run < o.runs; ++run) {
            const bool counted = run >= 0;
            reset_settings(dir, index);
            if (o.trace) std::printf("first start, run %d\n", run + 1);
            first.add(screen.measure(program, main_title, counted ? "" : shot.string(), o.trace),
                      counted);
            if (o.trace) std::printf("later start, run %d\n", run + 1);
            later.add(screen.measure(program, main_title, "", o.trace), counted);
            if (o.trace) std::printf("peer, run %d\n", run + 1);
            floor.add(
                screen.measure(peer, "startup peer", counted ? "" : peer_shot.string(), o.trace),
                counted);
        }
        fs::remove_all(dir);

        std::printf("exec to each step (ms)\n");
        for (const Series* series : {&first, &later, &floor}) series->print_times();
        std::printf("\nresident memory at the main window's first frame (MiB)\n");
        for (const Series* series : {&first, &later, &floor}) series->print_memory();
        std::printf("\nfirst frames seen: %s, %s\n", shot.c_str(), peer_shot.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup: %s\n", e.what());
        return 1;
    }
}
