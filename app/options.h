#pragma once
// zVXOptions: the program's settings in "VellixArchive.INI". Read once when the
// shell makes it: the [COMMON] settings go into a dictionary (key text to a text
// or an integer value) that the views read and replace, three [Options] flags
// into globals. Written back when asked.

#include <cstdint>

#include "foundation/dictionary.h"
#include "foundation/object.h"
#include "foundation/string.h"
#include "system/ini.h"

// How a setting is held and the rule applied on reading it.
enum class zVXSettingRule {
    on_only,   // "on" stays "on", anything else is "off"
    off_only,  // "off" stays "off", anything else is "on"
    as_read,   // the text as read, the missing-value marker included
    archive,   // as read, but a missing value becomes the first optical drive + "Mags/"
    number,    // base-10 leading integer, 0 without digits
    positive,  // as number, but below 1 becomes the default
};

struct zVXSettingSpec {
    const char* key;
    zVXSettingRule rule;
    const char* text_default;  // text rules: the value when the key is missing
    int number_default;        // number rules
};

// The [COMMON] settings, in reading order.
inline constexpr zVXSettingSpec vx_common_settings[] = {
    {"Resume", zVXSettingRule::on_only, "off", 0},
    {"Sounds", zVXSettingRule::off_only, "on", 0},
    {"PrintImages", zVXSettingRule::off_only, "on", 0},
    {"LastDoc", zVXSettingRule::as_read, nullptr, 0},
    {"LastPage", zVXSettingRule::number, nullptr, 0},
    {"LastVolume", zVXSettingRule::number, nullptr, 0},
    {"NearCount", zVXSettingRule::number, nullptr, 0},
    {"MaxSearch", zVXSettingRule::positive, nullptr, 300},
    {"ZoomDPI", zVXSettingRule::number, nullptr, 0},
    {"Display", zVXSettingRule::number, nullptr, 0},
    {"SearchCount", zVXSettingRule::positive, nullptr, 10},
    {"Advanced", zVXSettingRule::on_only, "off", 0},
    {"VellixPath", zVXSettingRule::archive, nullptr, 0},
};

// The [Options] flags, with the value written when the file has none.
struct zVXFlagSpec {
    const char* key;
    std::uint8_t* flag;
    int default_value;
};

// The settings file's path, set when the settings are loaded.
zString& vx_ini_file_path();
// The three [Options] flags, 0 or 1.
extern std::uint8_t vx_color_cursors;
extern std::uint8_t vx_font_smoothing;
extern std::uint8_t vx_mark_searches;

class zVXOptions : public zObjectBase {
public:
    static constexpr int class_id = 18005;
    static constexpr const char* file_name = "VellixArchive.INI";

    // Loads every setting; a file that cannot be read gives the defaults.
    explicit zVXOptions(const zString& path);
    zVXOptions(const zVXOptions& other);
    zVXOptions& operator=(const zVXOptions&) = delete;
    // Deletes every key and value of the dictionary.
    ~zVXOptions() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy of the file and the dictionary; other: fails with
    // "zVXOptions - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    // Writes the [COMMON] settings and FontSmoothing; a file that cannot be
    // written is not reported.
    void save() const;

    zDictionary& get_dictionary() { return dictionary_; }
    const zDictionary& get_dictionary() const { return dictionary_; }
    const zIni& get_ini() const { return ini_; }

    // The text value of a [COMMON] key; empty for a missing or numeric one.
    zString get_text(const char* key) const;
    // The numeric value of a [COMMON] key; 0 for a missing or text one.
    int get_number(const char* key) const;
    // Replaces the value of a key that is held as text (or as a number).
    void set_text(const char* key, const zString& value);
    void set_number(const char* key, int value);

private:
    void load();

    zIni ini_;
    zDictionary dictionary_;
};
