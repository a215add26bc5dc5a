// bench/render: times our page device against poppler's Splash rasteriser and
// MuPDF on every page of one generated issue, at several resolutions, in one
// process and taking turns, plus the copy of a finished page onto a window-sized
// surface. Not a test: it prints numbers for a person to read.
//
//   render [--pdf FILE] [--archive DIR] [--seed N] [--repeat K] [--dpi LIST] [--pages N]
//
// lib-fax is our device reading its CCITT images through the library's fax
// filter, the decoder it used before its own.
//
// Without --pdf the issue is the largest PDF of a small archive in DIR (default
// archive-small-seed<N> beside this program), which mkarchive makes when it is
// missing.

#include <mupdf/fitz.h>
// poppler: the object header first, it completes the stream classes.
#include <Object.h>
//
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "graphics/surface.h"
#include "pdfview/ccitt_draw.h"
#include "pdfview/pdf_library.h"
#include "pdfview/pdf_output_dev.h"
#include "platform/raster.h"

#ifndef MKARCHIVE_PATH
#define MKARCHIVE_PATH "mkarchive"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A 32-bit surface without a window, the template of the page and window
// surfaces.
class PlainSurface : public zSurface {
public:
    PlainSurface(int width, int height)
        : zSurface(zFont::default_font(), 32, format(), width, height) {}

private:
    static vxp::PixelFormat format() {
        vxp::PixelFormat f;
        vxp::standard_pixel_format(32, &f);
        return f;
    }
};

// One rendered page: its size and the mean grey of its pixels (a check that the
// three renderers drew the same page).
struct Output {
    int width = 0, height = 0;
    double mean = 0;
};

double mean_grey(const std::uint8_t* memory, std::int64_t stride, int width, int height,
                 int bytes_per_pixel) {
    if (!memory || width <= 0 || height <= 0) return 0;
    double sum = 0;
    for (int y = 0; y < height; y += 4) {
        const std::uint8_t* row = memory + y * stride;
        for (int x = 0; x < width; x += 4) {
            const std::uint8_t* p = row + x * bytes_per_pixel;
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    }
    return sum / (((height + 3) / 4) * ((width + 3) / 4));
}

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual const char* name() const = 0;
    // Renders the page (from 1); the timed part is all of it.
    virtual void render(int page, double dpi) = 0;
    // Outside the timing: the last page drawn.
    virtual Output output() = 0;
    // Outside the timing: what the next render must not find cached.
    virtual void forget() {}
};

// Our page device, made once as the page gadget makes it: it keeps its page
// surface and font cache from page to page, and every page ends with the copy
// of the page surface onto the target, the window-sized surface.
class OurRenderer : public Renderer {
public:
    // With library_rows, CCITT images are read through the library's fax
    // filter instead of our decoder.
    OurRenderer(zPDFDocument& doc, zSurfaceBase& window, bool library_rows = false)
        : doc_(doc),
          device_(&owner_, &window, zColour(255, 255, 255)),
          library_rows_(library_rows) {}
    const char* name() const override { return library_rows_ ? "lib-fax" : "ours"; }

    void render(int page, double dpi) override {
        zCCITTDraw::set_library_rows(library_rows_);
        try {
            doc_.render_page(device_, page, dpi);
        } catch (const zSimpleEx& e) {
            std::fprintf(stderr, "%s: page %d: %s\n", name(), page, e.get_message().c_str());
        }
        zCCITTDraw::set_library_rows(false);
    }

    Output output() override {
        Output o;
        zSurfaceBase* s = device_.get_page_surface();
        if (!s) return o;
        o.width = s->get_width();
        o.height = s->get_height();
        o.mean = mean_grey(s->get_memory_ptr(), s->get_stride(), o.width, o.height,
                           s->get_bits_per_pixel() / 8);
        return o;
    }

    zPDFOutputDev& device() { return device_; }

private:
    zPDFDocument& doc_;
    zPDFDeviceOwner owner_;
    zPDFOutputDev device_;
    bool library_rows_;
};

// poppler's own rasteriser on the same library document, 32-bit pixels.
class SplashRenderer : public Renderer {
public:
    explicit SplashRenderer(PDFDoc* doc) : doc_(doc) {
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 255;
        paper[3] = 0;
        device_ = std::make_unique<SplashOutputDev>(splashModeXBGR8, 4, false, paper);
        device_->startDoc(doc_);
    }
    const char* name() const override { return "Splash"; }

    void render(int page, double dpi) override {
        zPDFLibrary::clear();
        doc_->displayPage(device_.get(), page, dpi, dpi, 0, true, false, false);
        zPDFLibrary::clear();
    }

    Output output() override {
        Output o;
        SplashBitmap* b = device_->getBitmap();
        if (!b) return o;
        o.width = b->getWidth();
        o.height = b->getHeight();
        o.mean = mean_grey(b->getDataPtr(), b->getRowSize(), o.width, o.height, 4);
        return o;
    }

private:
    PDFDoc* doc_;
    std::unique_ptr<SplashOutputDev> device_;
};

// MuPDF's draw device into an RGB pixmap kept while the size stays. Its store
// is emptied before every render, so that no decoded image is reused.
class MuPDFRenderer : public Renderer {
public:
    explicit MuPDFRenderer(const std::string& path) {
        ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        if (!ctx_) throw std::runtime_error("MuPDF: no context");
        fz_try(ctx_) {
            fz_register_document_handlers(ctx_);
            doc_ = fz_open_document(ctx_, path.c_str());
        }
        fz_catch(ctx_) {
            throw std::runtime_error(std::string("MuPDF: ") + fz_caught_message(ctx_));
        }
    }
    ~MuPDFRenderer() override {
        fz_drop_pixmap(ctx_, pixmap_);
        fz_drop_document(ctx_, doc_);
        fz_drop_context(ctx_);
    }
    const char* name() const override { return "MuPDF"; }

    void forget() override { fz_empty_store(ctx_); }

    void render(int page_number, double dpi) override {
        fz_page* page = nullptr;
        fz_device* device = nullptr;
        fz_var(page);
        fz_var(device);
        fz_try(ctx_) {
            page = fz_load_page(ctx_, doc_, page_number - 1);
            const fz_matrix ctm =
                fz_scale(static_cast<float>(dpi / 72), static_cast<float>(dpi / 72));
            const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx_, page), ctm));
            if (!pixmap_ || pixmap_->w != box.x1 - box.x0 || pixmap_->h != box.y1 - box.y0) {
                fz_drop_pixmap(ctx_, pixmap_);
                pixmap_ = nullptr;
                pixmap_ = fz_new_pixmap_with_bbox(ctx_, fz_device_rgb(ctx_), box, nullptr, 0);
            }
            fz_clear_pixmap_with_value(ctx_, pixmap_, 255);
            device = fz_new_draw_device(ctx_, fz_identity, pixmap_);
            fz_run_page(ctx_, page, device, ctm, nullptr);
            fz_close_device(ctx_, device);
        }
        fz_always(ctx_) {
            fz_drop_device(ctx_, device);
            fz_drop_page(ctx_, page);
        }
        fz_catch(ctx_) {
            std::fprintf(stderr, "MuPDF: page %d: %s\n", page_number, fz_caught_message(ctx_));
        }
    }

    Output output() override {
        Output o;
        if (!pixmap_) return o;
        o.width = pixmap_->w;
        o.height = pixmap_->h;
        o.mean = mean_grey(pixmap_->samples, static_cast<std::int64_t>(pixmap_->stride), o.width,
                           o.height, pixmap_->n);
        return o;
    }

private:
    fz_context* ctx_ = nullptr;
    fz_document* doc_ = nullptr;
    fz_pixmap* pixmap_ = nullptr;
};

// The page's CCITT image: its stream with the filters, or none.
Stream* ccitt_image(PDFDoc* doc, int page_number, Object* holder) {
    Page* page = doc->getPage(page_number);
    Dict* resources = page ? page->getResourceDict() : nullptr;
    if (!resources) return nullptr;
    Object xobjects = resources->lookup("XObject");
    if (!xobjects.isDict()) return nullptr;
    for (int i = 0; i < xobjects.dictGetLength(); ++i) {
        Object x = xobjects.dictGetVal(i);
        if (x.isStream() && x.getStream()->getKind() == strCCITTFax) {
            *holder = std::move(x);
            return holder->getStream();
        }
    }
    return nullptr;
}

int read_raw(void* source, std::uint8_t* buffer, int count) {
    return static_cast<Stream*>(source)->doGetChars(count, buffer);
}

// Decoding alone, without drawing: every row of each page's scan through the
// library's fax filter and through our decoder; medians over pages of each
// page's median, in ms.
void time_decoders(PDFDoc* doc, int pages, int repeat) {
    std::vector<double> library, ours;
    long long rows_library = 0, rows_ours = 0;
    for (int page = 1; page <= pages; ++page) {
        Object holder;
        Stream* stream = ccitt_image(doc, page, &holder);
        if (!stream) continue;
        const zFaxDecoder::Parameters p = zCCITTDraw::fax_parameters(stream);
        std::vector<unsigned char> row(static_cast<std::size_t>((p.columns + 7) / 8));
        std::vector<double> a, b;
        for (int k = 0; k < repeat; ++k) {
            auto start = Clock::now();
            stream->reset();
            long long n = 0;
            while (stream->doGetChars(static_cast<int>(row.size()), row.data()) ==
                   static_cast<int>(row.size()))
                ++n;
            stream->close();
            a.push_back(seconds_since(start));
            rows_library = n;

            start = Clock::now();
            Stream* raw = stream->getNextStream();
            raw->reset();
            zFaxDecoder decoder(p, read_raw, raw);
            n = 0;
            if (decoder.reset())
                while (decoder.next_row()) ++n;
            raw->close();
            b.push_back(seconds_since(start));
            rows_ours = n;
        }
        library.push_back(median(a));
        ours.push_back(median(b));
    }
    zPDFLibrary::clear();
    if (library.empty()) return;
    std::printf(
        "decoding a page's scan alone (rows %lld / %lld): library's fax filter %.3f ms, "
        "our decoder %.3f ms (%.2f)\n\n",
        rows_library, rows_ours, median(library) * 1000, median(ours) * 1000,
        median(ours) / median(library));
}

struct Options {
    std::string pdf;
    std::string archive;
    unsigned seed = 1;
    int repeat = 5;
    int pages = 0;  // 0: all
    std::vector<double> dpis{36, 72, 100, 144};
    std::string only;  // one renderer's name (for a profiler)
};

[[noreturn]] void usage() {
    std::fputs(
        "usage: render [--pdf FILE] [--archive DIR] [--seed N] [--repeat K] [--dpi 36,72,...]\n"
        "              [--pages N] [--only ours|Splash|MuPDF|lib-fax]\n",
        stderr);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) usage();
        const char* value = argv[++i];
        if (arg == "--pdf") {
            o.pdf = value;
        } else if (arg == "--archive") {
            o.archive = value;
        } else if (arg == "--seed") {
            o.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        } else if (arg == "--repeat") {
            o.repeat = std::max(1, std::atoi(value));
        } else if (arg == "--pages") {
            o.pages = std::max(0, std::atoi(value));
        } else if (arg == "--only") {
            o.only = value;
        } else if (arg == "--dpi") {
            o.dpis.clear();
            for (const char* p = value; *p;) {
                char* end = nullptr;
                const double d = std::strtod(p, &end);
                if (end == p || d <= 0) usage();
                o.dpis.push_back(d);
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            usage();
        }
    }
    return o;
}

std::string program_folder(const char* argv0) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(argv0) : self).parent_path().string();
}

// The largest issue PDF of the archive (the manual is not an issue), made first
// when the archive is missing.
std::string issue_of_archive(const Options& o, const char* argv0) {
    const std::string dir =
        o.archive.empty() ? program_folder(argv0) + "/archive-small-seed" + std::to_string(o.seed)
                          : o.archive;
    if (!std::filesystem::exists(dir + "/VXSearch.issues")) {
        const std::string command = shell_quoted(MKARCHIVE_PATH) + " --out " + shell_quoted(dir) +
                                    " --size small --seed " + std::to_string(o.seed);
        std::printf("making the archive: %s\n", command.c_str());
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("mkarchive failed: " + command);
    }
    std::string best;
    std::uintmax_t best_size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto path = entry.path();
        if (path.extension() != ".pdf" || path.filename() == "Manual.pdf") continue;
        const std::uintmax_t size = entry.file_size();
        if (size > best_size || (size == best_size && path.string() < best)) {
            best = path.string();
            best_size = size;
        }
    }
    if (best.empty()) throw std::runtime_error("no issue PDF in " + dir);
    return best;
}

std::string load_line() {
    char text[256] = "";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f)) text[0] = '\0';
        std::fclose(f);
    }
    std::string s = text;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

int run(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const std::string pdf = o.pdf.empty() ? issue_of_archive(o, argv[0]) : o.pdf;

    auto doc = zPDFDocument::open(zString(pdf.c_str()));
    const int pages = o.pages > 0 ? std::min(o.pages, doc->page_count()) : doc->page_count();
    PlainSurface templ(16, 16);
    zMemorySurface window(templ, 1280, 800);
    OurRenderer ours(*doc, window);
    OurRenderer library_fax(*doc, window, true);
    SplashRenderer splash(doc->library_document());
    MuPDFRenderer mupdf(pdf);
    std::vector<Renderer*> renderers;
    for (Renderer* r : std::initializer_list<Renderer*>{&ours, &splash, &mupdf, &library_fax})
        if (o.only.empty() || o.only == r->name()) renderers.push_back(r);
    if (renderers.empty()) usage();

    struct stat info {};
    stat(pdf.c_str(), &info);
    std::printf("document: %s (%d pages, %.0f KB)\n", pdf.c_str(), doc->page_count(),
                static_cast<double>(info.st_size) / 1024);
    std::printf("pages timed: %d, %d runs of each page taking turns, median per page\n", pages,
                o.repeat);
    std::printf("load: %s\n\n", load_line().c_str());
    if (o.only.empty()) time_decoders(doc->library_document(), pages, o.repeat);

    struct Row {
        double dpi;
        int width = 0, height = 0;
        std::vector<double> time;  // per renderer: the median over pages
        std::vector<double> mean;  // per renderer: the mean grey over pages
        double blit = 0;
        bool sizes_agree = true;
    };
    std::vector<Row> rows;
    for (double dpi : o.dpis) {
        Row row;
        row.dpi = dpi;
        std::vector<std::vector<double>> per_page(renderers.size());
        row.mean.assign(renderers.size(), 0);
        std::vector<double> blits;
        for (int page = 1; page <= pages; ++page) {
            std::vector<std::vector<double>> times(renderers.size());
            for (int k = 0; k < o.repeat; ++k) {
                for (std::size_t i = 0; i < renderers.size(); ++i) {
                    renderers[i]->forget();
                    const auto start = Clock::now();
                    renderers[i]->render(page, dpi);
                    times[i].push_back(seconds_since(start));
                }
            }
            for (std::size_t i = 0; i < renderers.size(); ++i) {
                per_page[i].push_back(median(times[i]));
                const Output out = renderers[i]->output();
                row.mean[i] += out.mean / pages;
                if (i == 0) {
                    row.width = out.width;
                    row.height = out.height;
                } else if (out.width != row.width || out.height != row.height) {
                    row.sizes_agree = false;
                    std::fprintf(stderr, "page %d at %g dpi: %s %d x %d, %s %d x %d\n", page, dpi,
                                 renderers[0]->name(), row.width, row.height, renderers[i]->name(),
                                 out.width, out.height);
                }
            }
            if (ours.device().get_page_surface()) {
                std::vector<double> copy;
                for (int k = 0; k < o.repeat; ++k) {
                    const auto start = Clock::now();
                    ours.device().blit(false);
                    copy.push_back(seconds_since(start));
                }
                blits.push_back(median(copy));
            }
        }
        for (auto& t : per_page) row.time.push_back(median(t));
        row.blit = median(blits);
        rows.push_back(row);
    }

    std::printf("%5s %11s", "dpi", "size");
    for (Renderer* r : renderers) std::printf(" %9s", r->name());
    for (std::size_t i = 1; i < renderers.size(); ++i)
        std::printf("  ours/%-7s", renderers[i]->name());
    std::printf(" %9s   mean grey\n", "copy");
    for (const Row& row : rows) {
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d%s", row.width, row.height,
                      row.sizes_agree ? "" : "*");
        std::printf("%5g %11s", row.dpi, size);
        for (double t : row.time) std::printf(" %9.3f", t * 1000);
        for (std::size_t i = 1; i < row.time.size(); ++i)
            std::printf("  %12.2f", row.time[0] / row.time[i]);
        std::printf(" %9.3f  ", row.blit * 1000);
        for (double m : row.mean) std::printf(" %6.1f", m);
        std::printf("\n");
    }
    std::printf(
        "(times in ms: median over pages of each page's median; copy: the page surface\n"
        " onto a 1280 x 800 surface; mean grey 0-255 over the pages, per renderer)\n");
    std::printf("load: %s\n", load_line().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const zSimpleEx& e) {
        std::fprintf(stderr, "render: %s\n", e.get_message().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render: %s\n", e.what());
    }
    return 1;
}
