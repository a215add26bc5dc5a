#include "pdfview/pdf_library.h"

#include <Object.h>
//
#include <Catalog.h>
#include <Error.h>
#include <GfxFont.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <PDFDocEncoding.h>
#include <XRef.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/exceptions.h"
#include "pdfview/pdf_stream.h"
#include "platform/windows_1252.h"
#include "system/application.h"

namespace {

struct Latch {
    bool held = false;
    std::string text;
};

Latch& latch_state() {
    static Latch latch;
    return latch;
}

void on_library_error(ErrorCategory, Goffset, const char* message) {
    zPDFLibrary::latch(message ? message : "");
}

bool (*message_probe)() = nullptr;

bool probe_messages() {
    return message_probe ? message_probe() : is_message_pending();
}

// The library asks its abort check once every this many operators (its counter
// must have moved on by more than ten since the last check), so the count of
// operators is derived from the checks.
constexpr int operators_per_abort_check = 11;

struct RenderRun {
    const std::function<void()>* yield_hook;
    long long operators = 0;
    long long next_yield = zPDFLibrary::operators_per_yield;
    long long yields = 0;
};

bool abort_check(void* data) {
    if (zPDFLibrary::latched()) return true;
    auto* run = static_cast<RenderRun*>(data);
    run->operators += operators_per_abort_check;
    while (run->operators >= run->next_yield) {
        run->next_yield += zPDFLibrary::operators_per_yield;
        ++run->yields;
        // Nothing may be thrown through the interpreter's frames.
        try {
            if (*run->yield_hook) (*run->yield_hook)();
            probe_messages();
        } catch (const zSimpleEx& e) {
            zPDFLibrary::latch(e.get_message().c_str());
        } catch (const std::exception& e) {
            zPDFLibrary::latch(e.what());
        } catch (...) {
            zPDFLibrary::latch("Unknown error while rendering the page");
        }
    }
    return zPDFLibrary::latched();
}

bool no_annotations(Annot*, void*) {
    return false;
}

// Text strings of the document (outline titles, information entries) in 8-bit
// text: UTF-16 with its byte-order mark or PDFDocEncoding, characters without
// a Windows-1252 byte becoming '?'.
zString to_8bit(const GooString* text) {
    const std::string& bytes = text->toStr();
    std::string out;
    auto put = [&out](char32_t c) {
        const int b = vxp::unicode_to_windows_1252(c);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    };
    const bool big = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                     static_cast<unsigned char>(bytes[1]) == 0xFF;
    const bool little = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (big || little) {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const unsigned a = static_cast<unsigned char>(bytes[i]);
            const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
            char32_t unit = big ? (a << 8 | b) : (b << 8 | a);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                const unsigned c = static_cast<unsigned char>(bytes[i + 2]);
                const unsigned d = static_cast<unsigned char>(bytes[i + 3]);
                const char32_t low = big ? (c << 8 | d) : (d << 8 | c);
                if (low >= 0xDC00 && low < 0xE000) {
                    i += 2;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
            }
            put(unit);
        }
    } else {
        for (unsigned char c : bytes) put(pdfDocEncoding[c] ? pdfDocEncoding[c] : c);
    }
    return zString(out.data(), static_cast<zUInt32>(out.size()));
}

// The version in the header: the token after "%PDF-" within the first 1024
// bytes, as the library finds it; empty when there is none.
std::string header_version(int fd) {
    char head[1025] = {};
    ssize_t got;
    do {
        got = ::pread(fd, head, 1024, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return {};
    const std::string text(head, static_cast<std::size_t>(got));
    const std::size_t at = text.find("%PDF-");
    if (at == std::string::npos) return {};
    std::size_t end = at + 5;
    while (end < text.size() && !std::strchr(" \t\n\r", text[end]) && text[end] != '\0') ++end;
    return text.substr(at + 5, end - at - 5);
}

// Whether a "major.minor" version is newer than the supported one.
bool newer_than_supported(const std::string& version) {
    int major = 0, minor = 0;
    if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) < 1) return false;
    int supported_major = 0, supported_minor = 0;
    std::sscanf(zPDFLibrary::supported_version, "%d.%d", &supported_major, &supported_minor);
    return major > supported_major || (major == supported_major && minor > supported_minor);
}

// The PDF library sizes its object table from numbers in the file: a trailer's or a cross-
// reference stream's /Size, the /Index pairs of such a stream, the subsection headers of a
// table and, when it rebuilds a broken table, the numbers of "n g obj". Each object takes
// bytes of the file, so a number beyond them only makes the library reserve (and fill) memory
// for objects that are not there: a few bytes could ask for gigabytes.
class ObjectCountScan {
public:
    explicit ObjectCountScan(std::string_view text) : text_(text) {}

    std::uint64_t largest() {
        for (std::size_t at = text_.find("/Size"); at != npos; at = text_.find("/Size", at + 1)) {
            std::size_t i = skip_space(at + 5);
            note(number(i));
        }
        for (std::size_t at = text_.find("/Index"); at != npos; at = text_.find("/Index", at + 1)) {
            std::size_t i = skip_space(at + 6);
            if (i >= text_.size() || text_[i] != '[') continue;
            ++i;
            for (;;) {
                i = skip_space(i);
                const std::uint64_t first = number(i);
                i = skip_space(i);
                const std::uint64_t count = number(i);
                if (first == none || count == none) break;
                note(first + count);
            }
        }
        for (std::size_t at = text_.find("xref"); at != npos; at = text_.find("xref", at + 1)) {
            if (at > 0 && !is_space(text_[at - 1])) continue;  // "startxref"
            std::size_t i = at + 4;
            for (;;) {
                i = skip_space(i);
                const std::uint64_t first = number(i);
                while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
                const std::uint64_t count = number(i);
                if (first == none || count == none) break;
                note(first + count);
                for (std::uint64_t line = 0; line < count && i < text_.size(); ++line) {
                    i = text_.find_first_of("\r\n", i);
                    if (i == npos) return largest_;
                    i = skip_space(i);
                }
            }
        }
        for (std::size_t at = text_.find("obj"); at != npos; at = text_.find("obj", at + 1)) {
            note(object_number_before(at));
        }
        return largest_;
    }

private:
    static constexpr std::size_t npos = std::string_view::npos;
    static constexpr std::uint64_t none = ~std::uint64_t{0};
    // Far beyond any file, small enough that sums of two never wrap.
    static constexpr std::uint64_t cap = std::uint64_t{1} << 48;

    static bool is_space(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
    }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    std::size_t skip_space(std::size_t i) const {
        while (i < text_.size() && is_space(text_[i])) ++i;
        return i;
    }
    // The unsigned number at i (i moves past it), or none.
    std::uint64_t number(std::size_t& i) const {
        if (i >= text_.size() || !is_digit(text_[i])) return none;
        std::uint64_t value = 0;
        for (; i < text_.size() && is_digit(text_[i]); ++i) {
            value = std::min(cap, value * 10 + static_cast<std::uint64_t>(text_[i] - '0'));
        }
        return value;
    }
    // n in "n g obj" ending at the keyword at `at`, or none.
    std::uint64_t object_number_before(std::size_t at) const {
        const std::size_t after = at + 3;
        if (after < text_.size() && !is_space(text_[after]) && text_[after] != '<' &&
            text_[after] != '[' && text_[after] != '/' && text_[after] != '(') {
            return none;
        }
        std::size_t i = at;
        if (i == 0 || !is_space(text_[i - 1])) return none;
        while (i > 0 && is_space(text_[i - 1])) --i;
        const std::size_t generation_end = i;
        while (i > 0 && is_digit(text_[i - 1])) --i;
        if (i == generation_end || i == 0 || !is_space(text_[i - 1])) return none;
        while (i > 0 && is_space(text_[i - 1])) --i;
        const std::size_t number_end = i;
        while (i > 0 && is_digit(text_[i - 1]) && number_end - i < 20) --i;
        if (i == number_end) return none;
        std::size_t start = i;
        return number(start);
    }
    void note(std::uint64_t value) {
        if (value != none) largest_ = std::max(largest_, value);
    }

    std::string_view text_;
    std::uint64_t largest_ = 0;
};

// Whether the file numbers more objects than its bytes could hold.
bool numbers_more_objects_than_it_holds(int fd, std::size_t size) {
    if (size == 0) return false;
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return false;
    const std::uint64_t largest =
        ObjectCountScan(std::string_view(static_cast<const char*>(map), size)).largest();
    ::munmap(map, size);
    return largest > static_cast<std::uint64_t>(size) + 1024;
}

class OutlineReader {
public:
    OutlineReader(XRef* xref, Catalog* catalog) : xref_(xref), catalog_(catalog) {}

    // The items from first on, up to and including last (when it is a
    // reference) or the end of the Next chain.
    void read(const Object& first, const Object& last, std::vector<zPDFOutlineItem>* items,
              int depth) {
        // Deep outlines are cut; a Next or First chain that comes back to an
        // item already read ends there.
        if (depth > max_depth) return;
        Object current = first.copy();
        while (current.isRef() && !zPDFLibrary::latched()) {
            const Ref ref = current.getRef();
            if (!seen_.insert({ref.num, ref.gen}).second) return;
            Object item = xref_->fetch(ref);
            if (!item.isDict()) return;
            zPDFOutlineItem node;
            Object title = item.dictLookup("Title");
            if (title.isString()) node.title = to_8bit(title.getString());
            node.page = destination_page(item);
            read(item.dictLookupNF("First"), item.dictLookupNF("Last"), &node.children, depth + 1);
            items->push_back(std::move(node));
            if (last.isRef() && last.getRef() == ref) return;
            current = item.dictLookupNF("Next").copy();
        }
    }

private:
    static constexpr int max_depth = 64;

    int destination_page(Object& item) {
        Object action = item.dictLookup("A");
        if (!action.isDict()) return 1;
        Object kind = action.dictLookup("S");
        if (!kind.isName("GoTo")) return 1;
        Object destination = action.dictLookup("D");
        if (!destination.isArray() || destination.arrayGetLength() < 1) return 1;
        const Object& page = destination.arrayGetNF(0);
        if (!page.isRef()) return 0;
        return catalog_->findPage(page.getRef());
    }

    XRef* xref_;
    Catalog* catalog_;
    std::set<std::pair<int, int>> seen_;
};

}  // namespace

// ---- the latch

void zPDFLibrary::init() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(false);
    setErrorCallback(on_library_error);
}

bool zPDFLibrary::latched() {
    return latch_state().held;
}

zString zPDFLibrary::message() {
    const Latch& l = latch_state();
    return zString(l.text.data(), static_cast<zUInt32>(l.text.size()));
}

void zPDFLibrary::latch(const char* text) {
    Latch& l = latch_state();
    if (l.held) return;
    l.held = true;
    l.text.assign(text, strnlen(text, max_message_length));
}

void zPDFLibrary::clear() {
    Latch& l = latch_state();
    l.held = false;
    l.text.clear();
}

void zPDFLibrary::raise() {
    if (!latched()) return;
    zString text = message();
    clear();
    throw zSimpleEx(text, error_severity);
}

void set_pdf_message_probe(bool (*probe)()) {
    message_probe = probe;
}

// ---- fonts

bool pdf_font_metrics(XRef* xref, GfxFont* font, double* average_width) {
    *average_width = 0;
    if (!xref || !font || !font->getID()) return true;
    // A font given directly in the resources has a made-up reference that no
    // object has.
    const Ref id = *font->getID();
    if (id.num <= 0 || id.num >= xref->getNumObjects() || id.gen > 65535) return true;
    Object dict = xref->fetch(id);
    if (!dict.isDict()) return true;
    Object descriptor = dict.dictLookup("FontDescriptor");
    if (!descriptor.isDict() && font->isCIDFont()) {
        Object descendants = dict.dictLookup("DescendantFonts");
        if (descendants.isArray() && descendants.arrayGetLength() > 0) {
            Object descendant = descendants.arrayGet(0);
            if (descendant.isDict()) descriptor = descendant.dictLookup("FontDescriptor");
        }
    }
    if (!descriptor.isDict()) return true;
    if (!descriptor.dictLookup("FontBBox").isArray()) {
        // Latched as it stands: the library's own reporting would escape the
        // line feed.
        const std::string name = font->getName() ? *font->getName() : std::string("?");
        zString text(zPDFLibrary::max_message_length,
                     "GfxFont::GfxFont - font \"%s\" does not have required attribute FontBBox\n",
                     name.c_str());
        zPDFLibrary::latch(text.c_str());
        return false;
    }
    Object width = descriptor.dictLookup("AvgWidth");
    if (width.isNum()) *average_width = width.getNum();
    return true;
}

// ---- documents

zPDFDocument::zPDFDocument(std::unique_ptr<PDFDoc> doc) : doc_(std::move(doc)) {}

zPDFDocument::~zPDFDocument() = default;

std::unique_ptr<zPDFDocument> zPDFDocument::open(const zString& path) {
    zPDFLibrary::init();
    zPDFLibrary::clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = errno;
        if (fd >= 0) ::close(fd);
        zString text(zPDFLibrary::max_message_length, "Couldn't open file '%s': %s.", path.c_str(),
                     std::strerror(fd >= 0 && code == 0 ? EISDIR : code));
        throw zSimpleEx(text, zPDFLibrary::error_severity);
    }
    const std::string version = header_version(fd);
    if (newer_than_supported(version)) {
        ::close(fd);
        zString text(zPDFLibrary::max_message_length,
                     "PDF version %s -- xpdf supports version %s (continuing anyway)",
                     version.c_str(), zPDFLibrary::supported_version);
        throw zSimpleEx(text, zPDFLibrary::error_severity);
    }
    if (numbers_more_objects_than_it_holds(fd, static_cast<std::size_t>(info.st_size))) {
        ::close(fd);
        throw zSimpleEx("Couldn't read the document: it numbers more objects than it holds",
                        zPDFLibrary::error_severity);
    }
    auto* stream = new zPDFFileStream(fd, info.st_size);
    // The document owns the stream from here on.
    auto doc = std::make_unique<PDFDoc>(stream);
    if (!zPDFLibrary::latched()) {
        if (doc->getErrorCode() == errEncrypted || (doc->isOk() && doc->isEncrypted())) {
            zPDFLibrary::latch("Document is encrypted: it cannot be read");
        } else if (!doc->isOk()) {
            zPDFLibrary::latch("Couldn't read the document");
        } else {
            // The page tree is read now, so that its errors refuse the file.
            doc->getNumPages();
        }
    } else if (doc->getErrorCode() == errEncrypted) {
        zPDFLibrary::clear();
        zPDFLibrary::latch("Document is encrypted: it cannot be read");
    }
    zPDFLibrary::raise();
    return std::unique_ptr<zPDFDocument>(new zPDFDocument(std::move(doc)));
}

int zPDFDocument::page_count() const {
    return doc_->getNumPages();
}

double zPDFDocument::page_width(int page) const {
    if (page < 1 || page > page_count()) return 0;
    return doc_->getPageMediaWidth(page);
}

double zPDFDocument::page_height(int page) const {
    if (page < 1 || page > page_count()) return 0;
    return doc_->getPageMediaHeight(page);
}

int zPDFDocument::page_rotation(int page) const {
    if (page < 1 || page > page_count()) return 0;
    return doc_->getPageRotate(page);
}

void zPDFDocument::render_page(OutputDev& device, int page, double dpi,
                               const std::function<void()>& yield_hook) {
    zPDFLibrary::clear();
    yields_ = 0;
    if (page < 1 || page > page_count()) return;
    RenderRun run{&yield_hook};
    doc_->displayPage(&device, page, dpi, dpi, 0, true, false, false, abort_check, &run,
                      no_annotations, nullptr);
    yields_ = run.yields;
    zPDFLibrary::raise();
}

bool zPDFDocument::outline(std::vector<zPDFOutlineItem>* items) {
    zPDFLibrary::clear();
    items->clear();
    Object catalog = doc_->getXRef()->getCatalog();
    bool found = false;
    if (catalog.isDict()) {
        // A dictionary without "/Type /Outlines" is read as well.
        Object outlines = catalog.dictLookup("Outlines");
        if (outlines.isDict()) {
            found = true;
            OutlineReader reader(doc_->getXRef(), doc_->getCatalog());
            reader.read(outlines.dictLookupNF("First"), outlines.dictLookupNF("Last"), items, 0);
        }
    }
    zPDFLibrary::raise();
    return found;
}

bool zPDFDocument::info_string(const char* key, zString* value) {
    zPDFLibrary::clear();
    Object info = doc_->getDocInfo();
    bool found = false;
    if (info.isDict()) {
        Object entry = info.dictLookup(key);
        if (entry.isString()) {
            *value = to_8bit(entry.getString());
            found = true;
        }
    }
    zPDFLibrary::raise();
    return found;
}
