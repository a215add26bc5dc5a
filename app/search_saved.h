#pragma once
// The query history outlives the program as the section "SAVED SEARCHES" of
// the settings file: keys "Search1", "Search2", ... in list order, newest first.
//
// The INI reader drops one pair of quotes around a value and the blanks at its
// ends, so every query is written inside a pair of double quotes of its own:
// what is read back is the query exactly, its own quotes included.

#include "foundation/string.h"
#include "system/ini.h"

class zDropDownEditLine;

inline constexpr const char* vx_saved_searches_section = "SAVED SEARCHES";

// Loading stops at the first missing key, and after this many: each key is a
// read of the whole file, so a planted file of many keys would otherwise cost
// reads in proportion to its size squared. The options view allows at most a
// three-digit history size, so no history written by the program is longer.
inline constexpr int vx_saved_searches_limit = 999;

// Whether a query comes back from the file exactly as written: not one that
// holds a line end, is longer than the reader keeps, or reads as the reader's
// missing-key marker.
bool vx_saved_search_keeps(const zString& query);

// Gives each saved query, in key order, to the line's select (a duplicate is
// skipped; the last one appended is shown in the line). Answers the number of
// keys read. A missing or unreadable file gives nothing.
int vx_load_saved_searches(const zIni& ini, zDropDownEditLine& line);

// Replaces the section with the first history_size items of the line's list,
// numbered from 1 without gaps; queries that could not be read back exactly
// are left out. Each write replaces the file whole through a temporary. Answers
// whether every write succeeded.
bool vx_save_saved_searches(const zIni& ini, zDropDownEditLine& line, int history_size);
