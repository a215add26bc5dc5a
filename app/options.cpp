/*
 * Moves the settings between the INI file and memory. Construction runs load, which sets the three
 * [Options] globals and then builds one dictionary entry for each row of vx_common_settings,
 * converting the raw text by the row's rule. set_text and set_number change only the dictionary,
 * so a new value reaches the file when save runs. The rule also decides whether an entry is a
 * zString or a zInteger, and the typed getters and setters rely on that.
 */
#include "app/options.h"

#include <memory>
#include <new>

#include "app/application.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "foundation/values.h"

VX_REGISTER_CLASS(18005, 3);

// These starting values equal the defaults in option_flags, so code that runs before load sees
// what an empty file would give.
std::uint8_t vx_color_cursors = 0;
std::uint8_t vx_font_smoothing = 1;
std::uint8_t vx_mark_searches = 1;

zString& vx_ini_file_path() {
    static zString path;
    return path;
}

namespace {

const zVXFlagSpec option_flags[] = {
    {"ColorCursors", &vx_color_cursors, 0},
    {"FontSmoothing", &vx_font_smoothing, 1},
    {"MarkSearches", &vx_mark_searches, 1},
};

// Built during static initialisation, so a static object in another source file must not construct
// a zVXOptions: these names might not exist yet.
const zString common_section("COMMON");
const zString options_section("Options");

bool is_number_rule(zVXSettingRule rule) {
    return rule == zVXSettingRule::number || rule == zVXSettingRule::positive;
}

// The leading base-10 integer of the text (sign allowed), 0 without digits; a
// value beyond the int range stops at its bound.
int leading_number(const zString& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Clamping after each digit keeps the next multiplication within long long, however many
        // digits follow. The bound is one above the int maximum so that -2147483648 survives; a
        // positive 2147483648 is brought down to 2147483647 after the sign is applied.
        if (value > 2147483648LL) value = 2147483648LL;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(value);
}

zObjectBase* read_value(const zIni& ini, const zVXSettingSpec& spec) {
    const zString text = ini.read_string(zString(spec.key), common_section);
    const bool missing = text == z_ini_null();
    switch (spec.rule) {
        case zVXSettingRule::on_only:
            return new zString(text == "on" ? "on" : "off");
        case zVXSettingRule::off_only:
            return new zString(text == "off" ? "off" : "on");
        case zVXSettingRule::as_read:
            return new zString(text);
        case zVXSettingRule::archive: {
            if (!missing) return new zString(text);
            // The returned string is owned here, so it is freed if the append throws. A root of
            // "D:/" becomes "D:/Mags/".
            std::unique_ptr<zString> root(zVellixArchive::find_cdrom_root_new());
            *root += zString("Mags/");
            return root.release();
        }
        case zVXSettingRule::number:
            return new zInteger(missing ? spec.number_default : leading_number(text));
        case zVXSettingRule::positive: {
            const int value = missing ? spec.number_default : leading_number(text);
            // For MaxSearch, whose default is 300, a stored 0 or -5 gives 300, while 1 is kept.
            return new zInteger(value < 1 ? spec.number_default : value);
        }
    }
    return new zString(text);
}

const zVXSettingSpec* find_spec(const char* key) {
    for (const zVXSettingSpec& spec : vx_common_settings)
        if (zString(spec.key) == key) return &spec;
    return nullptr;
}

}  // namespace

zVXOptions::zVXOptions(const zString& path) : ini_(path) {
    load();
}

zVXOptions::zVXOptions(const zVXOptions& other) : zObjectBase(other), ini_(other.ini_) {
    // The destructor deletes the dictionary's contents, so the copy needs keys and values of its
    // own; sharing them would delete them twice.
    dictionary_.add_copies(other.dictionary_);
}

zVXOptions::~zVXOptions() {
    dictionary_.delete_contents();
}

zString zVXOptions::get_class_name() const {
    return "zVXOptions";
}

zObjectBase* zVXOptions::new_instance(int copy) const {
    // A copy argument other than 1 and a failed allocation of the object both leave null and end
    // in the same exception.
    zVXOptions* made = copy == 1 ? new (std::nothrow) zVXOptions(*this) : nullptr;
    if (made == nullptr) throw zSimpleEx("zVXOptions - data in new_instance not allocated", 3);
    return made;
}

void zVXOptions::load() {
    vx_ini_file_path() = ini_.get_file_name();
    for (const zVXFlagSpec& flag : option_flags) {
        int value = ini_.read_int(zString(flag.key), options_section);
        // No key and a stored -1 both count as missing: the default goes into the file.
        if (value == -1) {
            value = flag.default_value;
            ini_.write_string(zString(flag.key), zString(value, zRadix(10)), options_section);
        }
        *flag.flag = value != 0 ? 1 : 0;
    }
    for (const zVXSettingSpec& spec : vx_common_settings) {
        std::unique_ptr<zString> key(new zString(spec.key));
        std::unique_ptr<zObjectBase> value(read_value(ini_, spec));
        // Both pointers stay owned here until add has returned, so a throw from it leaks neither;
        // after that the dictionary owns them.
        dictionary_.add(key.get(), value.get());
        key.release();
        value.release();
    }
}

void zVXOptions::save() const {
    static const char* const order[] = {"Resume",     "PrintImages", "LastDoc",     "LastPage",
                                        "LastVolume", "Sounds",      "NearCount",   "MaxSearch",
                                        "ZoomDPI",    "Display",     "SearchCount", "Advanced",
                                        "VellixPath"};
    for (const char* key : order) {
        const zObjectBase* value = dictionary_.find(zString(key));
        // A key without an entry is skipped, which leaves its line in the file as it was.
        if (value == nullptr) continue;
        ini_.write_string(zString(key), value->to_string(), common_section);
    }
    // Smoothing lives in a global and not in the dictionary, so callers must set vx_font_smoothing
    // before saving.
    ini_.write_string(zString("FontSmoothing"), zString(vx_font_smoothing ? "1" : "0"),
                      options_section);
}

zString zVXOptions::get_text(const char* key) const {
    const zObjectBase* value = dictionary_.find(zString(key));
    // The class check has to come before the cast, because the dictionary mixes text and integer
    // objects.
    if (value == nullptr || value->get_class_id() != zString::class_id) return zString();
    return *static_cast<const zString*>(value);
}

int zVXOptions::get_number(const char* key) const {
    const zObjectBase* value = dictionary_.find(zString(key));
    if (value == nullptr || value->get_class_id() != zInteger::class_id) return 0;
    return static_cast<const zInteger*>(value)->get_value();
}

void zVXOptions::set_text(const char* key, const zString& value) {
    const zVXSettingSpec* spec = find_spec(key);
    // Unknown keys and number keys are ignored, so an entry never changes type and no key is
    // added.
    if (spec == nullptr || is_number_rule(spec->rule)) return;
    delete dictionary_.replace(zString(key), new zString(value));
}

void zVXOptions::set_number(const char* key, int value) {
    const zVXSettingSpec* spec = find_spec(key);
    if (spec == nullptr || !is_number_rule(spec->rule)) return;
    // replace hands back the old value, which is deleted here, so a pointer fetched earlier for
    // this key is dangling afterwards. The range is the caller's concern: a MaxSearch of 0 is
    // stored and saved as 0, and turns into 300 only at the next load.
    delete dictionary_.replace(zString(key), new zInteger(value));
}
