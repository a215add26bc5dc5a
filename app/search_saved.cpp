/*
 * Turns the query history into numbered keys of one settings section and back, both directions
 * sharing the same key names.
 */
#include "app/search_saved.h"

#include "gadgets/drop_down.h"

namespace {

zString key_of(int number) {
    return zString(32, "Search%d", number);
}

}  // namespace

bool vx_saved_search_keeps(const zString& query) {
    if (query.is_empty() || query.length() > zIni::max_value_length) return false;
    if (query == z_ini_null()) return false;
    for (zUInt32 i = 0; i < query.length(); ++i)
        if (query[i] == '\r' || query[i] == '\n' || query[i] == '\0') return false;
    return true;
}

int vx_load_saved_searches(const zIni& ini, zDropDownEditLine& line) {
    const zString section(vx_saved_searches_section);
    int read = 0;
    // Keys that are empty or repeat a query still count: "a", "" and "a" again answer 3, though
    // one query reaches the line.
    for (int number = 1; number <= vx_saved_searches_limit; ++number) {
        zString value = ini.read_string(key_of(number), section);
        if (value == z_ini_null()) break;
        ++read;
        // An empty query is never saved and would only clear the line.
        if (value.is_empty()) continue;
        auto* item = new zString(value);
        int index = -1;
        if (line.get_list().find(*item, index)) {
            delete item;
            continue;
        }
        line.select(item);
    }
    return read;
}

bool vx_save_saved_searches(const zIni& ini, zDropDownEditLine& line, int history_size) {
    const zString section(vx_saved_searches_section);
    // Old keys go first: a shorter list would otherwise leave higher numbers behind that the
    // loader reads on into.
    bool ok = ini.delete_section(section);
    zList& list = line.get_list();
    int count = list.get_count() < history_size ? list.get_count() : history_size;
    int number = 0;
    // A skipped item still uses up its place: with 12 items, a history size of 10 and one unfit
    // query among the first 10, nine keys are written.
    for (int i = 0; i < count; ++i) {
        zObjectBase* item = list.get_at(i);
        if (item == nullptr) continue;
        zString query = item->to_string();
        if (!vx_saved_search_keeps(query)) continue;
        // The write stands left of && so that it still runs after an earlier failure.
        ok = ini.write_string(key_of(++number), zString("\"") + query + zString("\""), section) &&
             ok;
    }
    return ok;
}
