#include "archive/search_result.h"

#include <new>

#include "archive/search_index.h"
#include "foundation/class_registry.h"
#include "foundation/exceptions.h"

VX_REGISTER_CLASS(18021, 3);

zUInt32* zVXSearchResult::new_hit_counter() {
    auto* counter = new (std::nothrow) zUInt32(0);
    if (counter == nullptr)
        throw zSimpleEx(zString("zVXSearchResult - hit counter not allocated"), 3);
    return counter;
}

zVXSearchResult::zVXSearchResult(zVXMappedIssue* issue, zVXSearchIndexEntry* article,
                                 zUInt32* article_hits, zUInt32 hits, zUInt32 page)
    : issue_(issue),
      article_(article),
      article_hits_(article_hits),
      hits_(hits),
      page_(page),
      key_(make_key(issue != nullptr ? issue->get_issue_number() : 0, page)) {}

zVXSearchResult::~zVXSearchResult() {
    if (article_hits_ == nullptr) return;
    *article_hits_ -= hits_;
    if (*article_hits_ == 0) delete article_hits_;
}

zString zVXSearchResult::get_class_name() const {
    return zString("zVXSearchResult");
}

zObjectBase* zVXSearchResult::new_instance(int) const {
    throw_new_instance_not_allocated("zVXSearchResult");
}
