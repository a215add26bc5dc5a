/*
 * Walks, copies, serialises and deletes trees whose nodes hold their children as plain pointers in
 * an array. The reading walks share one scheme: a stack of Frames that remember a node and its
 * next child, plus a set of inner nodes already met, so shared nodes and cycles end the descent.
 * Copying re-enters the copy constructor through clone; the inner calls only queue a job in a
 * thread-local list, which the outermost call drains. Extraction works on direct children and
 * leaves the objects alive, while delete_nodes detaches the whole subtree before it deletes
 * anything.
 */
#include "foundation/data_tree.h"

#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/collection_walk.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"

VX_REGISTER_CLASS(334, 15);
VX_REGISTER_CLASS(323, 3);

namespace {

// The child as an inner node, or null for a leaf.
const zDataTree* as_tree(const zObjectBase* child) {
    // A null child and a leaf both answer null here, so callers that treat the two differently
    // test the child pointer as well.
    if (child == nullptr || !child->is_kind_of(zDataTree::class_id)) return nullptr;
    return dynamic_cast<const zDataTree*>(child);
}

// A position in a walk: the node and its next child.
struct Frame {
    const zDataTree* node;
    // Advanced before a child is entered, so the parent resumes at the following child once the
    // inner frame is popped.
    zUInt32 next;
    std::size_t offset;  // block form: where the node's header starts
};

// A deep copy in progress. The copy constructors of the inner nodes met on
// the way only queue themselves here, so copying a deep tree does not recurse.
struct CopyJob {
    // Already constructed, with an empty children array that this job fills from source.
    zDataTree* copy;
    const zDataTree* source;
};
// Non-null exactly while an outermost copy runs on this thread; the copy constructor reads it to
// decide between queueing and doing the work. Being per thread, copies on different threads keep
// separate lists.
thread_local std::vector<CopyJob>* pending_copies = nullptr;

// Publishes the job list for one scope. The destructor resets the pointer on a throw too,
// otherwise the next copy would queue into a vector that no longer exists.
class PendingCopies {
public:
    explicit PendingCopies(std::vector<CopyJob>* jobs) { pending_copies = jobs; }
    ~PendingCopies() { pending_copies = nullptr; }
    PendingCopies(const PendingCopies&) = delete;
    PendingCopies& operator=(const PendingCopies&) = delete;
};

}  // namespace

zDataTree::zDataTree() : children_(std::make_unique<zDynamicArray>()) {}

zDataTree::zDataTree(const zDataTree& other)
    : zCollectionBase(other), children_(std::make_unique<zDynamicArray>()) {
    if (pending_copies != nullptr) {
        // Inside a copy already: the outermost one fills this node in.
        pending_copies->push_back({this, &other});
        return;
    }
    std::vector<CopyJob> jobs{{this, &other}};
    // Maps each source object to its copy. The root is entered at the start, so a child that
    // points back to the source root becomes a pointer to the new root.
    std::unordered_map<const zObjectBase*, zObjectBase*> copies{{&other, this}};
    try {
        PendingCopies scope(&jobs);
        while (!jobs.empty()) {
            // Taken by value and popped first, because clone below may push to the same vector and
            // move its elements.
            CopyJob job = jobs.back();
            jobs.pop_back();
            const zDynamicArray& children = *job.source->children_;
            for (zUInt32 i = 0; i < children.length(); ++i) {
                zObjectBase* child = children.get(i);
                zObjectBase* made = nullptr;
                auto known = child != nullptr ? copies.find(child) : copies.end();
                // Null entries are added as they are, so the copy keeps the same positions; an
                // object copied before is added again by pointer, which preserves sharing.
                if (child == nullptr || known != copies.end()) {
                    if (child != nullptr) made = known->second;
                    job.copy->children_->add(made);
                    continue;
                }
                // Whatever fails here leaves neither the new copy nor a queued
                // job for it behind.
                std::size_t mark = jobs.size();
                std::unique_ptr<zObjectBase> fresh;
                try {
                    // For an inner node this comes back with no children yet and one more entry in
                    // jobs; fresh owns it until the parent's array holds it.
                    fresh.reset(child->clone());
                    made = fresh.get();
                    copies[child] = made;
                    try {
                        job.copy->children_->add(made);
                    } catch (...) {
                        copies.erase(child);
                        throw;
                    }
                } catch (...) {
                    // Drops the job queued by the failed clone, whose target fresh deletes as the
                    // exception leaves.
                    jobs.resize(mark);
                    throw;
                }
                fresh.release();
            }
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, and the array does not delete
        // its entries, so the copies attached so far are deleted here. The scope object is gone by
        // now.
        delete_nodes();
        throw;
    }
}

zDataTree::~zDataTree() = default;

zString zDataTree::get_class_name() const {
    return zString("zDataTree");
}

zObjectBase* zDataTree::new_instance(int copy) const {
    zDataTree* made =
        copy == 1 ? new (std::nothrow) zDataTree(*this) : new (std::nothrow) zDataTree;
    if (made == nullptr) throw_new_instance_not_allocated("zDataTree");
    return made;
}

zDataTree& zDataTree::add(zObjectBase* object) {
    children_->add(object);
    return *this;
}

const zCollectionBase& zDataTree::for_each(zFuncArg* f) const {
    if (f == nullptr) return *this;
    f->set_current(const_cast<zDataTree*>(this));
    (*f)();
    std::unordered_set<const zDataTree*> seen{this};
    std::vector<Frame> stack{{this, 0, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        // The length is read each time: the function object may change the tree.
        if (top.next >= top.node->children_->length()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before anything is pushed, since push_back may reallocate the stack
        // and leave top dangling.
        zObjectBase* child = top.node->children_->get(top.next++);
        const zDataTree* inner = as_tree(child);
        // A second meeting with an inner node is skipped without a call, but a shared leaf is
        // passed to f at each place it occurs, and a null entry is passed as null.
        if (inner != nullptr && !seen.insert(inner).second) continue;
        f->set_current(child);
        (*f)();
        if (inner != nullptr) stack.push_back({inner, 0, 0});
    }
    return *this;
}

zString zDataTree::to_string() const {
    std::string text = get_class_name().c_str();
    text += '(';
    std::unordered_set<const zDataTree*> seen{this};
    std::vector<Frame> stack{{this, 0, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->children_->length()) {
            text += ')';
            stack.pop_back();
            continue;
        }
        // The comma depends on the position, not on the text, so an empty entry still shows: leaf
        // a, an inner node holding b, and a null give "zDataTree(a,zDataTree(b),)".
        if (top.next != 0) text += ',';
        zObjectBase* child = top.node->children_->get(top.next++);
        const zDataTree* inner = as_tree(child);
        if (inner != nullptr) {
            zString name = inner->get_class_name();
            text.append(name.c_str(), name.length());
            if (seen.insert(inner).second) {
                text += '(';
                stack.push_back({inner, 0, 0});
            }
        } else if (child != nullptr) {
            zString leaf = child->to_string();
            text.append(leaf.c_str(), leaf.length());
        }
    }
    return zString(text.data(), static_cast<zUInt32>(text.size()));
}

zDataBlock zDataTree::to_data_block() const {
    // One buffer, written in walk order; each node's size word is filled in
    // when its last child is done.
    std::vector<unsigned char> out;
    // Returns an offset rather than a pointer, because out may reallocate as the children are
    // appended.
    auto open = [&out](const zDataTree* node) {
        std::size_t offset = out.size();
        out.resize(offset + zDataBlock::header_size);
        zByteReader::store_u32(out.data() + offset + 4, static_cast<zUInt32>(node->get_class_id()));
        return offset;
    };
    auto close = [&out](std::size_t offset) {
        // Checked at full width before the size is narrowed to the 32-bit word. A root with a
        // 12-byte leaf block and a null child closes at 8 + 12 + 8 = 28.
        if (out.size() - offset > z_npos) throw zDataBlockEx(0);
        zByteReader::store_u32(out.data() + offset, static_cast<zUInt32>(out.size() - offset));
    };
    std::unordered_set<const zDataTree*> seen{this};
    std::vector<Frame> stack;
    stack.push_back({this, 0, open(this)});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->children_->length()) {
            close(top.offset);
            stack.pop_back();
            continue;
        }
        zObjectBase* child = top.node->children_->get(top.next++);
        const zDataTree* inner = as_tree(child);
        if (inner != nullptr && seen.insert(inner).second) {
            std::size_t offset = open(inner);
            stack.push_back({inner, 0, offset});
            continue;
        }
        // A null child or a repeated inner node still writes an 8-byte empty block, so the number
        // and order of entries survive.
        zDataBlock block =
            child != nullptr && inner == nullptr ? child->to_data_block() : zDataBlock();
        out.insert(out.end(), block.get_buffer(), block.get_buffer() + block.get_size());
    }
    // Copied rather than adopted, because out frees its memory on return.
    return zDataBlock(out.data(), false, static_cast<zUInt32>(out.size()), false);
}

zObjectBase* zDataTree::remove(zFuncArg* f, zUInt32 n) {
    return children_->remove(f, n, nullptr, 0, z_npos);
}

template <class Test>
zCollectionBase* zDataTree::extract_children(const Test& test) {
    // The test also sees null entries, so each predicate must cope with them.
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zUInt32 i = 0; i < children_->length();) {
        zObjectBase* child = children_->get(i);
        if (!test(child)) {
            ++i;
            continue;
        }
        // Added before it is popped, so a throw from add leaves this child in the tree. After the
        // pop the next child has moved to index i, which is why i stays.
        made->add(child);
        children_->pop(i);
    }
    return made.release();
}

zCollectionBase* zDataTree::extract(zFuncArg* f) {
    return extract_children(collection_walk::func_test(f));
}

zCollectionBase* zDataTree::extract_all(const zObjectBase& o) {
    return extract_children([&o](zObjectBase* child) { return child != nullptr && *child == o; });
}

zCollectionBase* zDataTree::extract_all(const zCollectionBase& c) {
    return extract_children(collection_walk::collection_test(c));
}

zUInt32 zDataTree::delete_nodes() {
    // Everything below is taken out first, each object once (a shared node or
    // leaf, or a way back up to this node, is met again), and deleted after,
    // deeper objects first.
    // An empty (null) entry counts as one deleted child too.
    std::vector<zObjectBase*> doomed;
    zUInt32 empty_entries = 0;
    // Holding this node from the start keeps a cycle from listing it for deletion.
    std::unordered_set<const zObjectBase*> seen{this};
    std::vector<zDataTree*> pending{this};
    while (!pending.empty()) {
        zDataTree* node = pending.back();
        pending.pop_back();
        zDynamicArray& children = *node->children_;
        for (zUInt32 i = 0; i < children.length(); ++i) {
            zObjectBase* child = children.get(i);
            if (child == nullptr) {
                ++empty_entries;
                continue;
            }
            if (!seen.insert(child).second) continue;
            doomed.push_back(child);
            if (const zDataTree* inner = as_tree(child))
                pending.push_back(const_cast<zDataTree*>(inner));
        }
        children.clear();
    }
    // A node enters the list before what was found through it, so the reverse order deletes
    // contents first. With children A and null, and A holding x twice, x then A are deleted and
    // the answer is 3.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
    return static_cast<zUInt32>(doomed.size()) + empty_entries;
}
