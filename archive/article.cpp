/*
 * Turns article and issue records into data blocks and back. Writing joins the complete blocks of
 * the fields, in a fixed order, into one block under the record's class id. Reading takes them off
 * the payload in that same order, each rebuilt by the block factory and checked for its class, so
 * a change to either side must be matched in the other. An issue's article list goes through the
 * same factory, which comes back to the readers registered here for its elements.
 */
#include "archive/article.h"

#include <memory>
#include <new>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/collection_block.h"
#include "foundation/exceptions.h"
#include "foundation/sorted.h"
#include "foundation/values.h"

VX_REGISTER_CLASS(18000, 3);
VX_REGISTER_CLASS(18003, 3);

namespace {

// Null when memory runs out; an exception from the constructor on a malformed block still passes
// through.
zObjectBase* read_article_block(const zDataBlock& block) {
    return new (std::nothrow) zVXArticle(block);
}
zObjectBase* read_issue_block(const zDataBlock& block) {
    return new (std::nothrow) zVXIssue(block);
}

// The initializer runs during static initialization, so no explicit set-up call is needed.
[[maybe_unused]] const bool readers_registered = [] {
    register_block_reader(zVXArticle::class_id, &read_article_block);
    register_block_reader(zVXIssue::class_id, &read_issue_block);
    return true;
}();

// The payload of a record's block, or nothing when the block is of another
// class (the record then stays empty).
bool record_payload(const zDataBlock& block, int id, zByteReader& out) {
    // Checked before the class id is read, because a shorter buffer has no complete header.
    if (block.get_buffer() == nullptr || block.get_buffer_size() < zDataBlock::header_size)
        throw zDataBlockEx(3);
    if (block.get_block_class_id() != id) return false;
    out = block.payload_reader();
    return true;
}

// The next nested block rebuilt by the block factory; the caller owns it. Each
// item must come back as the class the record expects there.
zReadObject next_item(zByteReader& payload, int expected_class) {
    zBlockSpan span = take_nested_block(payload);
    zDataBlock nested(span.start, false, span.size, false);
    bool converted = false;
    zReadObject object(nested.to_object_new(&converted));
    // The callers downcast without a check of their own and rely on this test.
    if (object == nullptr || object->get_class_id() != expected_class) throw zDataBlockEx(1);
    return object;
}

zString next_string(zByteReader& payload) {
    // The temporary owner lives until the end of the full expression, so the string is copied out
    // before its object goes.
    return *static_cast<zString*>(next_item(payload, zString::class_id).get());
}

int next_integer(zByteReader& payload) {
    return static_cast<zInteger*>(next_item(payload, zInteger::class_id).get())->get_value();
}

// Each item is copied whole, header included, so that next_item can later tell where it ends.
// Items of 20 and 30 bytes give a payload of 50, with the second starting at offset 20.
zDataBlock make_record_block(int id, const std::vector<zDataBlock>& items) {
    zUInt32 total = 0;
    for (const zDataBlock& item : items) total += item.get_size();
    zDataBlock block(id, total, nullptr);
    unsigned char* out = block.get_payload();
    for (const zDataBlock& item : items) {
        std::copy(item.get_buffer(), item.get_buffer() + item.get_size(), out);
        out += item.get_size();
    }
    return block;
}

// The array does not delete its elements, so they go first, while it can still be read.
void delete_articles(zDynamicArray* articles) {
    if (articles == nullptr) return;
    for (zUInt32 i = 0; i < articles->length(); ++i) delete articles->get(i);
    delete articles;
}

}  // namespace

// ---- zVXArticle

zVXArticle::zVXArticle(const zString& name, const zString& issue_title, int page,
                       const zString& date, int tag)
    : name_(name), issue_title_(issue_title), page_(page), date_(date), tag_(tag) {}

zVXArticle::zVXArticle(const zDataBlock& block) {
    zBlockDepthGuard depth;
    zByteReader payload(nullptr, 0);
    // The fields keep their defaults here: empty strings and zeros.
    if (!record_payload(block, class_id, payload)) return;
    name_ = next_string(payload);
    issue_title_ = next_string(payload);
    page_ = next_integer(payload);
    date_ = next_string(payload);
    // Bytes left after the fourth field make the block malformed rather than being ignored.
    if (!payload.at_end()) throw zDataBlockEx(3);
}

zVXArticle::~zVXArticle() = default;

zDataBlock zVXArticle::to_data_block() const {
    return make_record_block(class_id, {name_.to_data_block(), issue_title_.to_data_block(),
                                        zInteger(page_).to_data_block(), date_.to_data_block()});
}

zString zVXArticle::get_class_name() const {
    return zString("zVXArticle");
}

// A copy value other than 1 and a failed allocation both leave made null and end in the same
// exception.
zObjectBase* zVXArticle::new_instance(int copy) const {
    zVXArticle* made = copy == 1 ? new (std::nothrow) zVXArticle(*this) : nullptr;
    if (made == nullptr) throw_new_instance_not_allocated("zVXArticle");
    return made;
}

// ---- zVXIssue

zVXIssue::zVXIssue(const zString& name_text, int cd, const zString& document_path,
                   const zString& thumbnail_name, zDynamicArray* article_list)
    : name(name_text),
      document(document_path),
      thumbnail(thumbnail_name),
      cd_number(cd),
      articles(article_list) {}

// The list pointer stays null through its default initializer; sharing it would make both
// destructors delete the same articles.
zVXIssue::zVXIssue(const zVXIssue& other)
    : zObjectBase(other),
      name(other.name),
      document(other.document),
      thumbnail(other.thumbnail),
      cd_number(other.cd_number) {}

zVXIssue::zVXIssue(const zDataBlock& block) {
    zBlockDepthGuard depth;
    zByteReader payload(nullptr, 0);
    if (!record_payload(block, class_id, payload)) return;
    name = next_string(payload);
    document = next_string(payload);
    thumbnail = next_string(payload);
    cd_number = next_integer(payload);
    zReadObject list = next_item(payload, zDynamicArray::class_id);
    auto* array = static_cast<zDynamicArray*>(list.get());
    // A null element counts as wrong too, since users of the list may cast its elements to
    // zVXArticle.
    bool only_articles = true;
    for (zUInt32 i = 0; i < array->length(); ++i) {
        zObjectBase* element = array->get(i);
        if (element == nullptr || element->get_class_id() != zVXArticle::class_id)
            only_articles = false;
    }
    // A wrong element takes precedence: code 1 is thrown even if bytes are left over as well, and
    // code 3 only for leftover bytes alone.
    if (!only_articles || !payload.at_end()) throw zDataBlockEx(only_articles ? 3 : 1);
    // Ownership moves only after the last check. The destructor does not run for a constructor
    // that throws, so until here the local owner has to hold the list.
    articles = static_cast<zDynamicArray*>(list.release());
}

zVXIssue::~zVXIssue() {
    delete_articles(articles);
}

zDataBlock zVXIssue::to_data_block() const {
    // The reader expects five nested blocks, so a missing list is written as an empty array. An
    // issue saved with a null list therefore comes back with an empty one.
    zDataBlock list =
        articles != nullptr ? articles->to_data_block() : zDynamicArray().to_data_block();
    return make_record_block(
        class_id, {name.to_data_block(), document.to_data_block(), thumbnail.to_data_block(),
                   zInteger(cd_number).to_data_block(), list});
}

zString zVXIssue::get_class_name() const {
    return zString("zVXIssue");
}

zObjectBase* zVXIssue::new_instance(int copy) const {
    zVXIssue* made = copy == 1 ? new (std::nothrow) zVXIssue(*this) : nullptr;
    if (made == nullptr) throw_new_instance_not_allocated("zVXIssue");
    return made;
}
