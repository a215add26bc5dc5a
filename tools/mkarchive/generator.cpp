/*
 * Turns a seed and options into an archive directory, in stages. The plan comes first, then
 * leftover PDFs are removed and a pool of threads composes the documents, storing each result at
 * its position in the plan so that scheduling does not affect the output. Words are recorded as
 * token-table indexes at first, because the set of used words is known only after the threads have
 * joined. Symbol ids are then assigned, the ground truth is written, and the indexes are replaced
 * by ids before the index file is written.
 */
#include "tools/mkarchive/generator.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tools/mkarchive/block_writer.h"
#include "tools/mkarchive/browse_tree.h"
#include "tools/mkarchive/cover_bitmap.h"
#include "tools/mkarchive/ground_truth.h"
#include "tools/mkarchive/index_writer.h"
#include "tools/mkarchive/issue_numbers.h"
#include "tools/mkarchive/layout.h"
#include "tools/mkarchive/pdf_document.h"
#include "tools/mkarchive/tokenizer.h"

namespace mkarchive {
namespace {

constexpr int kPlantedWords = 16;

void write_file(const std::filesystem::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so the check has to follow it to catch a write that fails only
    // then, as on a full disk.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Appends the token-table indexes of text's index words.
void append_tokens(const Vocabulary& vocab, std::string_view text, std::vector<uint32_t>& out) {
    for_each_token(text, [&](std::string_view t) {
        uint32_t index = vocab.find_token(t);
        // An unknown word has no symbol to refer to, so it stops the run instead of being dropped
        // from the index.
        if (index == Vocabulary::npos)
            throw std::logic_error("generated text holds a word outside the vocabulary: " +
                                   std::string(t));
        out.push_back(index);
    });
}

// Composes one document, writes its PDF when planned, and returns its index entry (word
// numbers are token-table indexes until the symbol ids are known).
IndexIssue build_document(const Vocabulary& vocab, const ArchivePlan& plan, const DocumentPlan& doc,
                          const GeneratorOptions& options, std::unique_ptr<ScanFont>& font) {
    DocumentComposer composer(vocab, plan, doc, options.seed);
    std::unique_ptr<PdfDocumentBuilder> pdf;
    if (doc.write_pdf) {
        // Created on first need, so a thread that builds no PDF does not pay for a font.
        if (!font) font = std::make_unique<ScanFont>();
        pdf = std::make_unique<PdfDocumentBuilder>(issue_long_title(doc.number), *font);
    }
    // The manual gets its pages and outline but no index entry; its IndexIssue keeps only the
    // number, and its words do not reach the symbol table.
    const bool indexed = doc.number != kManualNumber;

    IndexIssue issue;
    issue.number = doc.number;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        PageContent page = composer.compose_page(i);
        if (indexed) {
            const size_t before = issue.words.size();
            // A page start is the count of words before the page, so it is taken before the page's
            // own words are appended: pages of 300 and 280 words start at 0 and 300.
            issue.page_starts.push_back(static_cast<uint32_t>(before));
            for (const TextRun& run : page.runs) append_tokens(vocab, run.text, issue.words);
            // An empty page would have the same start as the page after it, and the two could not
            // be told apart by word number.
            if (issue.words.size() == before)
                throw std::logic_error("a page of " + issue_file_name(doc.number) +
                                       " has no words");
        }
        if (pdf) pdf->add_page(page);
    }
    for (const ArticlePlan& a : doc.articles) {
        if (pdf) pdf->add_outline_entry(a.title, a.first_page);
        if (!indexed) continue;
        IndexArticle article;
        article.title = a.title;
        append_tokens(vocab, a.title, article.title_words);
        article.first_page = static_cast<uint32_t>(a.first_page);
        // Pages count from 1 and page_starts from 0. The lookup needs the starts of the whole
        // document, hence this loop after the one over the pages.
        article.first_word = issue.page_starts[static_cast<size_t>(a.first_page - 1)];
        issue.articles.push_back(std::move(article));
    }
    if (pdf) {
        write_file(
            std::filesystem::path(document_folder(options.out_dir, options.layout, doc.number)) /
                issue_file_name(doc.number),
            pdf->finish());
    }
    write_file(std::filesystem::path(options.out_dir) / "covers" / cover_picture_name(doc.number),
               cover_bmp(doc.number, options.seed));
    return issue;
}

// Every place a document of either layout can lie.
std::vector<std::filesystem::path> document_places(const std::string& out_dir, uint32_t number) {
    // Both layouts are listed whatever the current one is, since an earlier run may have used the
    // other.
    std::vector<std::filesystem::path> places = {
        std::filesystem::path(document_folder(out_dir, ArchiveLayout::flat, number))};
    for (uint32_t cd = 1; cd <= 5; ++cd)
        places.push_back(std::filesystem::path(out_dir) / cd_folder_name(cd) / "Mags");
    for (std::filesystem::path& p : places) p /= issue_file_name(number);
    return places;
}

}  // namespace

std::string cd_folder_name(uint32_t cd) {
    return "CD" + std::to_string(cd);
}

std::string document_folder(const std::string& out_dir, ArchiveLayout layout, uint32_t number) {
    if (layout == ArchiveLayout::flat) return out_dir;
    return (std::filesystem::path(out_dir) / cd_folder_name(issue_cd(number)) / "Mags").string();
}

GeneratorSummary generate_archive(const GeneratorOptions& options) {
    std::filesystem::create_directories(std::filesystem::path(options.out_dir) / "covers");
    Vocabulary vocab(options.word_list, options.seed, kPlantedWords);
    PlanOptions plan_options;
    plan_options.size = options.size;
    plan_options.seed = options.seed;
    // index_only overrides everything; otherwise a full archive gets PDFs only when options.pdfs
    // is set, and the smaller sizes get them regardless of it.
    plan_options.pdfs = !options.index_only && (options.size != ArchiveSize::full || options.pdfs);
    plan_options.cd_boundary_pdfs = options.layout == ArchiveLayout::cd_folders;
    const ArchivePlan plan = make_plan(plan_options, vocab);
    // A PDF left by an earlier run (of either layout) would not match the new index.
    for (const DocumentPlan& doc : plan.documents) {
        const std::filesystem::path kept =
            std::filesystem::path(document_folder(options.out_dir, options.layout, doc.number)) /
            issue_file_name(doc.number);
        for (const std::filesystem::path& place : document_places(options.out_dir, doc.number)) {
            // The file about to be rewritten is left in place; write_file truncates it.
            if (doc.write_pdf && place == kept) continue;
            std::error_code ignored;
            // The error_code form does not throw, so a removal that fails does not end the run.
            std::filesystem::remove(place, ignored);
        }
    }
    if (options.layout == ArchiveLayout::cd_folders && plan_options.pdfs)
        for (uint32_t cd = 1; cd <= 5; ++cd)
            std::filesystem::create_directories(std::filesystem::path(options.out_dir) /
                                                cd_folder_name(cd) / "Mags");

    // Documents with PDFs first, longest first, so that the threads finish together.
    std::vector<size_t> order(plan.documents.size());
    // Sorts positions, not documents, so that results can still be stored in plan order.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const DocumentPlan &da = plan.documents[a], &db = plan.documents[b];
        if (da.write_pdf != db.write_pdf) return da.write_pdf;
        return da.pages.size() > db.pages.size();
    });

    // Both vectors are sized before the threads start and a worker writes only to the slots of
    // documents it has claimed, so no lock is needed.
    std::vector<IndexIssue> issues(plan.documents.size());
    std::vector<std::string> errors(plan.documents.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto worker = [&] {
        // One per thread: its glyphs serve every document the thread builds.
        std::unique_ptr<ScanFont> font;
        for (;;) {
            // The atomic increment gives each position in order to exactly one thread.
            size_t k = next.fetch_add(1);
            if (k >= order.size() || failed) return;
            size_t d = order[k];
            try {
                issues[d] = build_document(vocab, plan, plan.documents[d], options, font);
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would terminate the process, so its
                // text is kept and thrown again after the join. The flag stops the other workers
                // before their next document, not in the middle of one.
                errors[d] = e.what();
                failed = true;
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; at least one thread must run or
    // nothing would be built.
    unsigned threads = options.threads > 0 ? static_cast<unsigned>(options.threads)
                                           : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    for (const std::string& e : errors)
        if (!e.empty()) throw std::runtime_error(e);

    // Symbols: every word the archive uses, in byte order, with ids in a seeded order.
    std::vector<char> used(vocab.token_count(), 0);
    for (const IndexIssue& issue : issues) {
        for (uint32_t t : issue.words) used[t] = 1;
        for (const IndexArticle& a : issue.articles)
            for (uint32_t t : a.title_words) used[t] = 1;
    }
    // The operator words get symbols even if no page or title contains them.
    for (const char* op : {"and", "or", "not", "near"}) {
        uint32_t t = vocab.find_token(op);
        if (t == Vocabulary::npos) throw std::logic_error("the vocabulary lacks an operator word");
        used[t] = 1;
    }
    std::vector<uint32_t> sorted;
    for (uint32_t t = 0; t < vocab.token_count(); ++t)
        if (used[t]) sorted.push_back(t);
    // The symbol table needs its names in ascending byte order, which is how std::string compares.
    std::sort(sorted.begin(), sorted.end(),
              [&](uint32_t a, uint32_t b) { return vocab.token(a) < vocab.token(b); });
    std::vector<int32_t> ids(sorted.size());
    // Ids run from 1 to the number of symbols and are then shuffled, so a word's id says nothing
    // about its place in the table. In id_of, 0 is left for tokens that are not used.
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i + 1);
    Rng id_rng(options.seed, salt_of("symbol ids"));
    id_rng.shuffle(ids);
    std::vector<uint32_t> id_of(vocab.token_count(), 0);
    std::vector<Symbol> symbols;
    for (size_t i = 0; i < sorted.size(); ++i) {
        id_of[sorted[i]] = static_cast<uint32_t>(ids[i]);
        symbols.push_back({vocab.token(sorted[i]), ids[i]});
    }
    const std::filesystem::path out(options.out_dir);
    write_file(out / "VXSearch.symbols", symbol_table_block(symbols));

    // Ground truth before the words become ids: it looks the planted words up by token.
    write_file(out / "groundtruth.txt", ground_truth_text(plan, vocab, issues, options.seed));

    GeneratorSummary summary;
    summary.documents = plan.documents.size();
    summary.symbols = symbols.size();
    std::vector<size_t> records;
    for (size_t d = 0; d < issues.size(); ++d) {
        summary.pages += plan.documents[d].pages.size();
        if (plan.documents[d].write_pdf) ++summary.pdfs;
        // The manual counts towards pages and PDFs but gets no index record and adds no words to
        // the summary.
        if (plan.documents[d].number == kManualNumber) continue;
        IndexIssue& issue = issues[d];
        summary.words += issue.words.size();
        // Replaced in place: from here on the issue holds symbol ids, and looking its words up in
        // the vocabulary would give wrong tokens.
        for (uint32_t& w : issue.words) w = id_of[w];
        for (IndexArticle& a : issue.articles)
            for (uint32_t& w : a.title_words) w = id_of[w];
        records.push_back(d);
    }
    Rng order_rng(options.seed, salt_of("issue order"));
    // Records are written in a seeded order, so a reader of the index cannot rely on ascending
    // issue numbers.
    order_rng.shuffle(records);
    std::string index;
    put_u32(index, static_cast<uint32_t>(records.size()));
    for (size_t d : records) index += issue_record(issues[d]);
    write_file(out / "VXSearch.issues", index);
    write_file(out / "browse.db", browse_db(plan));
    return summary;
}

}  // namespace mkarchive
