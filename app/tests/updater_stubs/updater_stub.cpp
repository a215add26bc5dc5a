// A stand-in for the external updater, built once per way of answering (UPDATER_STUB_MODE):
//   finish        writes APICommand=1 and ends
//   close         writes APICommand=2 and ends
//   silent        never answers; ends when killed (or after a while, should nobody kill it)
//   crash         dies by a signal without answering
//   unknown       deletes the APICommand key, then stays silent
// Before answering it leaves what it was given beside Updater.ini: stub-args.txt (one argument a
// line) and stub-seen.ini (Updater.ini as it found it). Every file it writes appears whole.
// It finds Updater.ini in VX_PROGRAM_DIR, as the program does.

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".stub-new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Sets (or with an empty value removes) the section's APICommand line.
std::string with_command(const std::string& ini, const std::string& section,
                         const std::string& value) {
    std::istringstream in(ini);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    const std::string header = "[" + lower(section) + "]";
    std::string out;
    bool inside = false;
    bool done = false;
    for (const std::string& line : lines) {
        const bool is_header = !line.empty() && line.front() == '[';
        if (is_header && inside && !done && !value.empty()) {
            out += "APICommand=" + value + "\n";
            done = true;
        }
        if (is_header) inside = lower(line) == header;
        if (inside && lower(line).rfind("apicommand=", 0) == 0) {
            if (!value.empty()) out += "APICommand=" + value + "\n";
            done = true;
            continue;
        }
        out += line + "\n";
    }
    if (inside && !done && !value.empty()) out += "APICommand=" + value + "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("VX_PROGRAM_DIR");
    if (folder == nullptr || argc < 2) return 2;
    const std::string directory = std::string(folder) + "/";
    const std::string ini_path = directory + "Updater.ini";
    const std::string ini = read_file(ini_path);

    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += std::string(argv[i]) + "\n";
    if (!write_file(directory + "stub-args.txt", arguments)) return 3;
    if (!write_file(directory + "stub-seen.ini", ini)) return 3;

    const std::string mode = UPDATER_STUB_MODE;
    const std::string product = argv[1];
    if (mode == "finish" || mode == "close") {
        return write_file(ini_path, with_command(ini, product, mode == "finish" ? "1" : "2")) ? 0
                                                                                              : 3;
    }
    if (mode == "crash") {
        ::kill(::getpid(), SIGKILL);
        return 4;
    }
    if (mode == "unknown" && !write_file(ini_path, with_command(ini, product, ""))) return 3;
    // Silent: the test ends it; the limit only keeps a stray one from staying for good.
    for (int i = 0; i < 600; ++i) ::sleep(1);
    return 0;
}
