#pragma once
// zClipboard: plain text to and from the system clipboard. Inside the program
// lines end with "\n"; on the clipboard they end with "\r\n".

#include "foundation/string.h"

class zClipboard {
public:
    static constexpr int class_id = 319;

    zClipboard() = delete;

    // The clipboard's text with every "\r\n" made "\n"; empty when it holds no
    // text (and then nothing is opened). Failures throw zSimpleEx with the
    // system text of "zClipboard::get" (severity 3).
    static void get(zString& result);
    // Puts the text on the clipboard with every "\n" made "\r\n"; an empty text
    // leaves the clipboard empty. Opening failures throw zSimpleEx with the
    // system text of "zClipboard::set" (severity 3). Answers whether the
    // clipboard was closed again.
    static bool set(const zString& text);
};
