#include "pdfview/pdf_outline.h"

#include <set>
#include <utility>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "pdfview/pdf_library.h"

VX_REGISTER_CLASS(338, 334);

namespace {

// Every outline node below the root, depth first in document order, each once.
std::vector<const zOutlineTree*> walk(const zOutlineTree& root, bool with_root) {
    std::vector<const zOutlineTree*> out;
    std::set<const zOutlineTree*> seen;
    std::vector<const zOutlineTree*> stack{&root};
    while (!stack.empty()) {
        const zOutlineTree* node = stack.back();
        stack.pop_back();
        if (!seen.insert(node).second) continue;
        if (node != &root || with_root) out.push_back(node);
        const zDynamicArray& children = node->get_children();
        for (zUInt32 i = children.length(); i-- > 0;) {
            auto* child = dynamic_cast<const zOutlineTree*>(children.get(i));
            if (child != nullptr) stack.push_back(child);
        }
    }
    return out;
}

}  // namespace

zOutlineTree::zOutlineTree(int kind) : kind_(kind) {}

zOutlineTree::zOutlineTree(const zOutlineTree& other)
    : zDataTree(other), kind_(other.kind_), title_(other.title_), page_(other.page_) {}

zOutlineTree::~zOutlineTree() = default;

zString zOutlineTree::get_class_name() const {
    return zString("zOutlineTree");
}

zObjectBase* zOutlineTree::new_instance(int copy) const {
    if (copy == 1) return new zOutlineTree(*this);
    throw zSimpleEx(zString("zOutlineTree - data in new_instance not allocated"), 3);
}

const zOutlineTree* zOutlineTree::find_page(int page) const {
    for (const zOutlineTree* node : walk(*this, true))
        if (node->page_ == page) return node;
    return nullptr;
}

int zOutlineTree::previous_entry_page(int page) const {
    int best = 0;
    for (const zOutlineTree* node : walk(*this, false))
        if (node->page_ >= 1 && node->page_ < page && node->page_ > best) best = node->page_;
    return best;
}

int zOutlineTree::next_entry_page(int page, int page_count) const {
    int best = 0;
    for (const zOutlineTree* node : walk(*this, false))
        if (node->page_ > page && node->page_ <= page_count && (best == 0 || node->page_ < best))
            best = node->page_;
    return best;
}

std::vector<const zOutlineTree*> zOutlineTree::entries() const {
    return walk(*this, false);
}

zOutlineRoot zOutlineTree::read(zPDFDocument& document) {
    std::vector<zPDFOutlineItem> items;
    if (!document.outline(&items)) return zOutlineRoot(nullptr, &delete_tree);
    return from_items(items);
}

zOutlineRoot zOutlineTree::from_items(const std::vector<zPDFOutlineItem>& items) {
    zOutlineRoot root(new zOutlineTree(root_kind), &delete_tree);
    // Explicit stack: the items' depth is the document's to choose.
    std::vector<std::pair<zOutlineTree*, const std::vector<zPDFOutlineItem>*>> stack{
        {root.get(), &items}};
    while (!stack.empty()) {
        auto [parent, list] = stack.back();
        stack.pop_back();
        for (const zPDFOutlineItem& item : *list) {
            auto* node = new zOutlineTree(item_kind);
            node->title_ = item.title;
            node->page_ = item.page;
            parent->add(node);
            if (!item.children.empty()) stack.push_back({node, &item.children});
        }
    }
    return root;
}

void zOutlineTree::delete_tree(zOutlineTree* root) {
    if (root == nullptr) return;
    root->delete_nodes();
    delete root;
}
