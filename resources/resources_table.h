#pragma once
// The table the build makes from the skin: one entry per embedded file.

struct zResourceEntry {
    unsigned id;
    const char* kind;
    const unsigned char* begin;
    const unsigned char* end;
};

extern const zResourceEntry vx_resource_table[];
extern const unsigned vx_resource_count;
