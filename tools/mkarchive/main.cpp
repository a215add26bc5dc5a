// mkarchive: makes a sample archive for the viewer, deterministically from a seed.
//
//   mkarchive --out DIR --size tiny|small|full --seed N [--index-only] [--pdfs] [--threads N]
//             [--words FILE] [--layout flat|cds]
//   mkarchive --help
//
// tiny: every issue in the index, PDFs for a few issues and the manual (for tests);
// small: every issue with 8 to 16 pages and its PDF; full: 257 issues of realistic length,
// PDFs only with --pdfs. --index-only writes no PDFs at any size. --layout cds puts the documents
// on five disc folders, DIR/CD1/Mags to DIR/CD5/Mags, by the CD each issue's number gives it.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mkarchive/generator.h"

namespace {

// Passed to printf and fputs as data, never as a format. It ends in its own newline, so usage()
// adds none after it and help() can print its longer text straight below.
const char* const usage_line =
    "usage: mkarchive --out DIR --size tiny|small|full --seed N [--index-only] [--pdfs] "
    "[--threads N] [--words FILE] [--layout flat|cds]\n";

// Reports a bad command line on stderr and returns the exit status, so that main can leave with
// "return usage(...)". Status 2 means the arguments were refused before any work began; 1 is left
// for failures while running.
int usage(const char* message) {
    std::fprintf(stderr, "mkarchive: %s\n%s", message, usage_line);
    return 2;
}

// Prints to stdout, because here the text is the requested result and not an error. The return
// value is main's exit status.
int help() {
    std::fputs(usage_line, stdout);
    std::fputs(
        "Makes a sample archive in DIR, the same bytes for the same seed.\n"
        "  --size tiny    every issue in the index, PDFs for a few issues and the manual\n"
        "  --size small   every issue with 8 to 16 pages and its PDF\n"
        "  --size full    257 issues of realistic length, PDFs only with --pdfs\n"
        "  --index-only   no PDFs at any size\n"
        "  --threads N    work on N threads, 1 to 1024 (default: one per processor)\n"
        "  --words FILE   the word list (default: /usr/share/dict/american-english)\n"
        "  --layout flat  every document in DIR (the default)\n"
        "  --layout cds   the documents on five discs, DIR/CD1/Mags to DIR/CD5/Mags, each issue\n"
        "                 on the CD its number gives it, the manual on CD 1; a tiny archive also\n"
        "                 gets the PDFs of the issues either side of each change of CD\n"
        "  --help         this text\n",
        stdout);
    // stdout is buffered, so a full disk may show only at the flush. ferror also catches a write
    // that failed earlier, in either fputs.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// Reads the whole of s as a decimal number. The value counts only when the result is true: for
// "12x" it is already set to 12 when the leftover "x" makes the call fail.
bool parse_number(const char* s, unsigned long long& value) {
    // Without the test for an empty string, strtoull would return 0 with end at the terminator,
    // and "" would pass as the number 0.
    if (!s || !*s) return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but doesn't clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    value = std::strtoull(s, &end, 10);
    // strtoull takes a minus sign and wraps the result: "-1" would give 18446744073709551615 with
    // no error, hence the look at the first character.
    return errno == 0 && *end == '\0' && s[0] != '-';
}

}  // namespace

int main(int argc, char** argv) {
    mkarchive::GeneratorOptions options;
    bool have_out = false, have_size = false, have_seed = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Null when the option is the last argument. The "&& value" tests then fail, and the
        // option drops to the final else, which reports it as incomplete.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long n = 0;
        if (arg == "--help") {
            return help();
        } else if (arg == "--out" && value) {
            options.out_dir = value;
            have_out = true;
            // Steps over the value, which the loop would otherwise read as an option of its own.
            // Each branch that takes a value does this.
            ++i;
        } else if (arg == "--size" && value) {
            std::string s = value;
            if (s == "tiny")
                options.size = mkarchive::ArchiveSize::tiny;
            else if (s == "small")
                options.size = mkarchive::ArchiveSize::small;
            else if (s == "full")
                options.size = mkarchive::ArchiveSize::full;
            else
                return usage("--size must be tiny, small or full");
            have_size = true;
            ++i;
        } else if (arg == "--seed" && value) {
            if (!parse_number(value, n)) return usage("--seed needs a whole number");
            options.seed = n;
            have_seed = true;
            ++i;
        } else if (arg == "--threads" && value) {
            // The upper limit also keeps the cast to int below free of loss. Zero is refused;
            // leaving the option out keeps the default of GeneratorOptions.
            if (!parse_number(value, n) || n == 0 || n > 1024)
                return usage("--threads needs a number from 1 to 1024");
            options.threads = static_cast<int>(n);
            ++i;
        } else if (arg == "--words" && value) {
            options.word_list = value;
            ++i;
        } else if (arg == "--layout" && value) {
            std::string s = value;
            if (s == "flat")
                options.layout = mkarchive::ArchiveLayout::flat;
            else if (s == "cds")
                options.layout = mkarchive::ArchiveLayout::cd_folders;
            else
                return usage("--layout must be flat or cds");
            ++i;
        } else if (arg == "--index-only") {
            options.index_only = true;
        } else if (arg == "--pdfs") {
            options.pdfs = true;
        } else {
            return usage(("unknown or incomplete argument: " + arg).c_str());
        }
    }
    // Separate flags are needed because a value can't show whether it was given: "--seed 0" is a
    // valid choice.
    if (!have_out || !have_size || !have_seed) return usage("--out, --size and --seed are needed");

    // A steady clock, so that a change of the system time during a long run can't distort the
    // seconds printed.
    auto start = std::chrono::steady_clock::now();
    try {
        mkarchive::GeneratorSummary s = mkarchive::generate_archive(options);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "mkarchive: %zu documents (%zu PDFs), %zu pages, %zu words, %zu symbols "
            "in %s (%.1f s)\n",
            s.documents, s.pdfs, s.pages, s.words, s.symbols, options.out_dir.c_str(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkarchive: %s\n", e.what());
        return 1;
    }
    return 0;
}
