/*
 * Runs print jobs that write PDF files into a temporary directory, then inspects both the output
 * and the directory listing. A shared helper takes a job through start, pages and pictures but
 * stops before the end, so each test chooses how the job finishes: completed, aborted, dropped or
 * failed by injection. The listing matters as much as the contents, since a stray work file or a
 * damaged neighbour counts as a failure.
 */
#include "platform/print_job.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/raster.h"
#include "platform/tests/temp_directory.h"

namespace fs = vxp::fs;

namespace {

class PlatformPrintJob : public ::testing::Test {
protected:
    // The injected failure is reset here too, because a fatal assertion can leave a test before
    // its own reset and the setting would reach the next test.
    void TearDown() override { fs::inject_failure(fs::FailPoint::none); }

    vxp::PrintSettings to_file(const std::string& path) const {
        vxp::PrintSettings settings;
        settings.output_file = path;
        settings.resolution_x = settings.resolution_y = 72;
        return settings;
    }

    // One job of `pages` pages, each a small picture, up to (not including) its end.
    std::unique_ptr<vxp::PrintJob> started(const std::string& path, int pages) {
        // A null job is returned rather than asserted on, since a fatal assertion needs a void
        // function; callers check it themselves.
        std::unique_ptr<vxp::PrintJob> job = vxp::make_print_job(to_file(path), nullptr);
        EXPECT_NE(job, nullptr);
        if (job == nullptr) return job;
        EXPECT_TRUE(job->start_document("test"));
        std::unique_ptr<vxp::Raster> picture = vxp::Raster::create(4, 4, 32);
        for (int page = 0; page < pages; ++page) {
            EXPECT_TRUE(job->start_page());
            EXPECT_TRUE(job->draw_picture(*picture, 10, 10, 40, 40));
            EXPECT_TRUE(job->end_page());
        }
        return job;
    }

    // The order is kept as list_directory gives it, and callers compare whole vectors, so they
    // rely on names arriving sorted.
    std::vector<std::string> names() const {
        std::vector<fs::DirectoryEntry> entries;
        EXPECT_TRUE(fs::list_directory(dir_.path(), entries));
        std::vector<std::string> result;
        for (const fs::DirectoryEntry& entry : entries) result.push_back(entry.name);
        return result;
    }

    static std::string contents(const std::string& path) {
        std::string text;
        EXPECT_TRUE(fs::read_file(path, text)) << path;
        return text;
    }

    static int pdf_pages(const std::string& pdf) {
        int pages = 0;
        for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
             at = pdf.find("/Type /Page", at + 1)) {
            // The search text is also the start of "/Type /Pages", the page tree node, so 12
            // characters are compared to leave that out. Two pages under one tree node give three
            // matches and a count of 2.
            if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
        }
        return pages;
    }

    vxp_test::TempDirectory dir_{"vx-print-job"};
};

TEST_F(PlatformPrintJob, PrintLeavesOtherFilesBesideTheOutputAlone) {
    const std::string out = dir_.file("out.pdf");
    // Names another writer might use for its own work in progress.
    const std::vector<std::string> others = {"out.pdf.partial", "out.pdf.tmp", "out.pdf~"};
    // The neighbours must exist before the job starts, so that a work file opened under one of
    // these names would overwrite it and be noticed.
    for (const std::string& other : others) {
        ASSERT_TRUE(fs::replace_file(dir_.file(other), "someone else's " + other));
    }
    std::unique_ptr<vxp::PrintJob> job = started(out, 2);
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(job->end_document());

    EXPECT_EQ(contents(out).compare(0, 5, "%PDF-"), 0);
    EXPECT_EQ(pdf_pages(contents(out)), 2);
    for (const std::string& other : others) {
        EXPECT_EQ(contents(dir_.file(other)), "someone else's " + other);
    }
    EXPECT_EQ(names(),
              (std::vector<std::string>{"out.pdf", "out.pdf.partial", "out.pdf.tmp", "out.pdf~"}));
}

TEST_F(PlatformPrintJob, FailedPrintKeepsTheOldFileAndLeavesNoTemporary) {
    struct Case {
        const char* name;
        fs::FailPoint fails;  // none: the job is dropped or aborted instead of failing
        bool abort;
    };
    const Case cases[] = {
        {"aborted", fs::FailPoint::none, true},
        {"dropped unfinished", fs::FailPoint::none, false},
        {"write fails", fs::FailPoint::write, false},
        {"sync fails", fs::FailPoint::sync, false},
        {"rename fails", fs::FailPoint::rename, false},
    };
    const std::string out = dir_.file("out.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fs::replace_file(out, "old document"));
        {
            // The inner scope destroys the job before the checks below. In the dropped case that
            // destruction is the only thing that ends the job.
            std::unique_ptr<vxp::PrintJob> job = started(out, 3);
            ASSERT_NE(job, nullptr);
            if (c.fails != fs::FailPoint::none) {
                // Injected only after the pages are drawn, so the failure strikes in end_document
                // and not while the job is being set up.
                fs::inject_failure(c.fails);
                EXPECT_FALSE(job->end_document());
            } else if (c.abort) {
                job->abort_document();
            }
        }
        // Cleared before the old file is read back, so the checks and the next case's replace_file
        // run without the injected failure.
        fs::inject_failure(fs::FailPoint::none);
        EXPECT_EQ(contents(out), "old document");
        EXPECT_EQ(names(), std::vector<std::string>{"out.pdf"});
    }
}

TEST_F(PlatformPrintJob, PrintIntoAMissingFolderFailsAtTheStart) {
    std::unique_ptr<vxp::PrintJob> job =
        vxp::make_print_job(to_file(dir_.file("absent/out.pdf")), nullptr);
    ASSERT_NE(job, nullptr);
    // Creating the job succeeds even though the folder is absent; the error surfaces at
    // start_document, before any page is drawn.
    EXPECT_FALSE(job->start_document("test"));
    EXPECT_TRUE(names().empty());
}

}  // namespace
