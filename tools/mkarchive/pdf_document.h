// Builds one issue document: a page object per composed page with its CCITT page scan, its
// JPEG pictures and its text layer in Times-Roman, then the outline and the document info.
#pragma once

#include <string>
#include <vector>

#include "tools/mkarchive/page_content.h"
#include "tools/mkarchive/page_image.h"
#include "tools/mkarchive/pdf_writer.h"
#include "tools/mkarchive/scan_font.h"

namespace mkarchive {

class PdfDocumentBuilder {
public:
    // The font prints the scans; it must outlive the builder.
    PdfDocumentBuilder(std::string title, ScanFont& font);

    void add_page(const PageContent& page);
    // An outline entry pointing at a page (from 1); entries keep the order they are added in.
    void add_outline_entry(std::string title, int page);
    std::string finish();

private:
    std::string content_stream(const PageContent& page) const;

    std::string title_;
    PdfWriter writer_;
    uint32_t catalog_, pages_, font_, descriptor_, info_, outlines_;
    std::vector<uint32_t> page_objects_;
    std::vector<std::pair<std::string, int>> outline_;
    ScanFont& scan_font_;
    Bitmap bitmap_;
};

}  // namespace mkarchive
