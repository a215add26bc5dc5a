#include "foundation/sorted.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/pointer_array.h"

VX_REGISTER_CLASS(93, 101);
VX_REGISTER_CLASS(101, 15);
VX_REGISTER_CLASS(103, 3);

static_assert(zSorted::granularity == pointer_array::granularity);

namespace {

constexpr const char* alloc_failure = "zSorted - alloc_array could not allocate";

zObjectBase* read_sorted(const zDataBlock& block) {
    return new (std::nothrow) zSorted(block, nullptr);
}

zObjectBase* read_dictionary(const zDataBlock& block) {
    return new (std::nothrow) zDictionary(block, nullptr);
}

[[maybe_unused]] const bool readers_registered = [] {
    register_block_reader(zSorted::class_id, &read_sorted);
    register_block_reader(zDictionary::class_id, &read_dictionary);
    return true;
}();

// A new object from a nested block, read in place.
zObjectBase* object_of(const zBlockSpan& span) {
    zDataBlock view(span.start, true, span.size, true);
    bool converted = false;
    return view.to_object_new(&converted);
}

void append_block(std::vector<unsigned char>& out, const zObjectBase* object) {
    zDataBlock block = object != nullptr ? object->to_data_block() : zDataBlock();
    out.insert(out.end(), block.get_buffer(), block.get_buffer() + block.get_size());
}

zDataBlock block_of(int class_id, const std::vector<unsigned char>& payload) {
    if (payload.size() > z_npos - zDataBlock::header_size) throw zDataBlockEx(0);
    return zDataBlock(class_id, static_cast<zUInt32>(payload.size()),
                      payload.empty() ? nullptr : payload.data());
}

// The whole-collection forms accept a non-zero result word, the ranged forms
// exactly 1; a null function object accepts everything.
bool accepted(zFuncArg* f, zObjectBase* element, bool ranged) {
    if (f == nullptr) return true;
    f->set_current(element);
    (*f)();
    return ranged ? f->get_result() == 1 : f->get_result() != 0;
}

[[noreturn]] void throw_conversion(const char* format, int wanted, int given) {
    throw zSimpleEx(zString(100, format, wanted, given), 3);
}

}  // namespace

// ---- zSorted

zSorted::zSorted(zCompare* ordering) : ordering_(ordering) {
    items_ = pointer_array::alloc(granularity, alloc_failure);
    capacity_ = granularity;
}

zSorted::zSorted(const zSorted& other) : zIterateCollectionBase(other), ordering_(other.ordering_) {
    pointer_array::replace(items_, capacity_, capacity_for(other.count_), other.items_,
                           other.count_, alloc_failure);
    count_ = other.count_;
}

// Delegating: once the empty collection exists, a throw below runs the
// destructor, which frees the array.
zSorted::zSorted(const zDataBlock& block, zCompare* ordering) : zSorted(ordering) {
    read_elements(block);
}

zSorted::~zSorted() {
    delete[] items_;
}

zUInt32 zSorted::capacity_for(zUInt32 n) {
    return pointer_array::capacity_for(n, alloc_failure);
}

void zSorted::read_elements(const zDataBlock& block) {
    int id = block.get_block_class_id();
    if (id != class_id) {
        throw_conversion("zSorted::zSorted - invalid zDataBlock conversion\nWanted id #%i, not #%i",
                         class_id, id);
    }
    zBlockDepthGuard depth;
    zByteReader reader = block.payload_reader();
    try {
        while (!reader.at_end()) {
            std::unique_ptr<zObjectBase> element(object_of(take_nested_block(reader)));
            insert_sorted(element.get());
            element.release();
        }
    } catch (...) {
        // Nobody else holds what this reader made.
        delete_elements();
        throw;
    }
}

void zSorted::grow() {
    pointer_array::grow(items_, capacity_, count_, alloc_failure);
}

void zSorted::reserve(zUInt32 n, bool keep) {
    if (capacity_ >= n) return;
    pointer_array::reserve(items_, capacity_, n, keep ? count_ : 0, alloc_failure);
    if (!keep) count_ = 0;
}

zUInt32 zSorted::delete_elements() {
    zUInt32 former = count_;
    std::vector<zObjectBase*> doomed(items_, items_ + count_);
    count_ = 0;
    std::sort(doomed.begin(), doomed.end(), std::less<zObjectBase*>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (zObjectBase* element : doomed) delete element;
    return former;
}

void zSorted::set_compare(zCompare* ordering) {
    if (ordering == ordering_) return;
    ordering_ = ordering;
    // Insertion into the sorted prefix, as adding them all again would place
    // them, without the collection ever being empty: a dictionary's clear
    // would delete its associations.
    for (zUInt32 i = 1; i < count_; ++i) {
        zObjectBase* element = items_[i];
        zUInt32 low = 0;
        zUInt32 high = i - 1;
        zUInt32 position = 0;
        search(key_of(element), &position, &low, &high);
        if (position == i) continue;
        std::memmove(items_ + position + 1, items_ + position,
                     (i - position) * sizeof(zObjectBase*));
        items_[position] = element;
    }
}

int zSorted::order(const zObjectBase* element, const zObjectBase* probe) const {
    const zObjectBase* key = key_of(element);
    if (key == nullptr || probe == nullptr) {
        if (key == probe) return 0;
        return key == nullptr ? -1 : 1;
    }
    int c = ordering_ != nullptr ? (*ordering_)(*key, *probe) : key->compare(*probe);
    return c == -1 || c == 1 ? c : 0;
}

bool zSorted::search(const zObjectBase* probe, zUInt32* position, zUInt32* low,
                     zUInt32* high) const {
    zUInt32 dummy = 0;
    if (position == nullptr) position = &dummy;
    if (count_ == 0) {
        *position = 0;
        return false;
    }
    zUInt32 l = low != nullptr ? *low : 0;
    zUInt32 h = high != nullptr ? *high : count_ - 1;
    if (h >= count_ || l > h) {
        // Bounds outside the collection fail the range check.
        zUInt32 end = h;
        bounds_check(l, end);
        h = end;
    }
    bool found = false;
    for (;;) {
        zUInt32 m = l + (h - l) / 2;
        int c = order(items_[m], probe);
        if (c == 1) {
            if (m == l) {
                *position = m;
                break;
            }
            h = m - 1;
        } else if (c == -1) {
            if (m == h) {
                *position = h + 1;
                break;
            }
            l = m + 1;
        } else {
            *position = m;
            found = true;
            break;
        }
    }
    if (low != nullptr) *low = l;
    if (high != nullptr) *high = h;
    return found;
}

bool zSorted::seek_instance(const zObjectBase* probe, zUInt32* position, zUInt32 low, zUInt32 high,
                            zUInt32 n) const {
    zUInt32 p = *position;
    if (high >= count_) high = count_ - 1;
    if (count_ == 0 || p < low || p > high || order(items_[p], probe) != 0) return false;
    zUInt32 first = p;
    while (first > low && order(items_[first - 1], probe) == 0) --first;
    zUInt32 k = n == 0 ? 0 : n - 1;
    if (p - first >= k) {
        *position = first + k;
        return true;
    }
    zUInt32 at = p;
    while (at - first < k && at < high && order(items_[at + 1], probe) == 0) ++at;
    *position = at;
    return at - first == k;
}

bool zSorted::locate(const zObjectBase* probe, zUInt32 n, zUInt32* position, zUInt32 low,
                     zUInt32 high) const {
    zUInt32 l = low;
    zUInt32 h = high;
    if (!search(probe, position, &l, &h)) return false;
    return seek_instance(probe, position, low, high, n);
}

bool zSorted::scan(zFuncArg* f, zUInt32 n, zUInt32* position) const {
    if (n == 0) n = 1;
    zUInt32 seen = 0;
    for (zUInt32 i = 0; i < count_; ++i) {
        if (accepted(f, items_[i], false) && ++seen == n) {
            *position = i;
            return true;
        }
    }
    return false;
}

void zSorted::insert_at(zUInt32 index, zObjectBase* element) {
    if (count_ == capacity_) grow();
    if (index < count_) {
        std::memmove(items_ + index + 1, items_ + index, (count_ - index) * sizeof(zObjectBase*));
    }
    items_[index] = element;
    ++count_;
}

void zSorted::insert_sorted(zObjectBase* element) {
    zUInt32 position = 0;
    search(key_of(element), &position, nullptr, nullptr);
    insert_at(position, element);
}

zObjectBase* zSorted::take(zUInt32 index) {
    zObjectBase* element = items_[index];
    --count_;
    if (index < count_) {
        std::memmove(items_ + index, items_ + index + 1, (count_ - index) * sizeof(zObjectBase*));
    }
    return element;
}

zDataBlock zSorted::to_data_block() const {
    std::vector<unsigned char> payload;
    for (zUInt32 i = 0; i < count_; ++i) append_block(payload, items_[i]);
    return block_of(class_id, payload);
}

zString zSorted::get_class_name() const {
    return zString("zSorted");
}

zObjectBase* zSorted::new_instance(int copy) const {
    zSorted* made = copy == 1 ? new (std::nothrow) zSorted(*this) : new (std::nothrow) zSorted;
    if (made == nullptr) throw_new_instance_not_allocated("zSorted");
    return made;
}

zSorted& zSorted::add(zObjectBase* object) {
    insert_sorted(object);
    return *this;
}

bool zSorted::add_unique(zObjectBase* object) {
    zUInt32 position = 0;
    if (search(object, &position, nullptr, nullptr)) return false;
    insert_at(position, object);
    return true;
}

const zCollectionBase& zSorted::for_each(zFuncArg* f) const {
    if (f == nullptr) return *this;
    for (zUInt32 i = 0; i < count_; ++i) {
        f->set_current(items_[i]);
        (*f)();
    }
    return *this;
}

zSorted& zSorted::clear() {
    count_ = 0;
    return *this;
}

zObjectBase* zSorted::remove(const zObjectBase& o, zUInt32 n) {
    zUInt32 position = 0;
    if (count_ == 0 || !locate(&o, n, &position, 0, count_ - 1)) return nullptr;
    return take(position);
}

zObjectBase* zSorted::remove(zFuncArg* f, zUInt32 n) {
    zUInt32 position = 0;
    return scan(f, n, &position) ? take(position) : nullptr;
}

zObjectBase* zSorted::find(const zObjectBase& o, zUInt32 n) const {
    zUInt32 position = 0;
    if (count_ == 0 || !locate(&o, n, &position, 0, count_ - 1)) return nullptr;
    return items_[position];
}

zObjectBase* zSorted::find(zFuncArg* f, zUInt32 n) const {
    zUInt32 position = 0;
    return scan(f, n, &position) ? items_[position] : nullptr;
}

bool zSorted::contains(const zObjectBase& o, zUInt32 n) const {
    zUInt32 position = 0;
    return count_ != 0 && locate(&o, n, &position, 0, count_ - 1);
}

bool zSorted::contains(zFuncArg* f, zUInt32 n) const {
    zUInt32 position = 0;
    return scan(f, n, &position);
}

bool zSorted::contains(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                       zUInt32 end) const {
    if (count_ == 0) {
        if (out_index != nullptr) *out_index = 0;
        return false;
    }
    bounds_check(start, end);
    zUInt32 position = 0;
    bool found = locate(&o, n, &position, start, end);
    if (out_index != nullptr) *out_index = position;
    return found;
}

zObjectBase* zSorted::operator()(zUInt32 index) const {
    if (index >= count_) {
        throw zSimpleEx(zString(80, "%s::operator() given invalid index", get_class_name().c_str()),
                        3);
    }
    return items_[index];
}

zObjectBase* zSorted::copy(zUInt32 index) const {
    return (*this)(index);
}

zObjectBase* zSorted::pop(zUInt32 index) {
    if (index >= count_) {
        zString text(160, "zSorted::pop - invalid index\nGiven %i but length only %i.\n",
                     static_cast<int>(index), static_cast<int>(count_));
        text += to_string();
        throw zSimpleEx(text, 3);
    }
    return take(index);
}

zUInt32 zSorted::get_instance(zUInt32 index) const {
    if (index >= count_) {
        throw zSimpleEx(zString("zSorted::get_instance() - given invalid index"), 3);
    }
    return zIterateCollectionBase::get_instance(index);
}

// ---- zAssociation

namespace {

bool keys_equal(const zObjectBase* a, const zObjectBase* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return *a == *b;
}

bool key_less(const zObjectBase* a, const zObjectBase* b) {
    if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
    return *a < *b;
}

zString text_of(const zObjectBase* object) {
    return object != nullptr ? object->to_string() : zString();
}

}  // namespace

zAssociation::~zAssociation() = default;

zDataBlock zAssociation::to_data_block() const {
    std::vector<unsigned char> payload;
    append_block(payload, key_);
    append_block(payload, value_);
    return block_of(class_id, payload);
}

zString zAssociation::to_string() const {
    zString text("<");
    text += text_of(key_);
    text += '|';
    text += text_of(value_);
    text += '>';
    return text;
}

int zAssociation::compare(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs ? -1 : 1;
    const zObjectBase* other_key = static_cast<const zAssociation&>(other).key_;
    if (keys_equal(key_, other_key)) return 0;
    return key_less(key_, other_key) ? -1 : 1;
}

bool zAssociation::operator==(const zObjectBase& other) const {
    return other.get_class_id() == get_class_id() &&
           keys_equal(key_, static_cast<const zAssociation&>(other).key_);
}

bool zAssociation::operator<(const zObjectBase& other) const {
    int mine = get_class_id();
    int theirs = other.get_class_id();
    if (mine != theirs) return mine < theirs;
    return key_less(key_, static_cast<const zAssociation&>(other).key_);
}

zString zAssociation::get_class_name() const {
    return zString("zAssociation");
}

zObjectBase* zAssociation::new_instance(int copy) const {
    zAssociation* made =
        copy == 1 ? new (std::nothrow) zAssociation(*this) : new (std::nothrow) zAssociation;
    if (made == nullptr) throw_new_instance_not_allocated("zAssociation");
    return made;
}

// ---- zDictionary

zDictionary::zDictionary(zCompare* ordering) : zSorted(ordering) {}

zDictionary::zDictionary(const zDictionary& other) : zDictionary(other.get_compare()) {
    reserve(other.length());
    for (zUInt32 i = 0; i < other.length(); ++i) {
        const zAssociation* source = other.get_association(i);
        // Appending keeps the order: it is the other's under the same ordering.
        insert_at(length(), new zAssociation(source->get_key(), source->get_value()));
    }
}

zDictionary::zDictionary(const zDataBlock& block, zCompare* ordering) : zDictionary(ordering) {
    read_pairs(block);
}

zDictionary::~zDictionary() {
    clear();
}

const zObjectBase* zDictionary::key_of(const zObjectBase* element) const {
    return element != nullptr ? static_cast<const zAssociation*>(element)->get_key() : nullptr;
}

void zDictionary::destroy(const Taken& taken, bool keys, bool values) {
    std::vector<zObjectBase*> doomed;
    for (zAssociation* association : taken) {
        if (keys) doomed.push_back(association->get_key());
        if (values) doomed.push_back(association->get_value());
    }
    std::sort(doomed.begin(), doomed.end(), std::less<zObjectBase*>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (zObjectBase* object : doomed) delete object;
    for (zAssociation* association : taken) delete association;
}

void zDictionary::read_pairs(const zDataBlock& block) {
    int id = block.get_block_class_id();
    if (id != class_id) {
        throw_conversion(
            "zDictionary::zDictionary - invalid zDataBlock conversion\nWanted id #%i, not #%i",
            class_id, id);
    }
    zBlockDepthGuard depth;
    zByteReader reader = block.payload_reader();
    try {
        while (!reader.at_end()) {
            zBlockSpan key_span = take_nested_block(reader);
            // A key without its value is damage too.
            zBlockSpan value_span = take_nested_block(reader);
            std::unique_ptr<zObjectBase> key(object_of(key_span));
            std::unique_ptr<zObjectBase> value(object_of(value_span));
            auto association = std::make_unique<zAssociation>(key.get(), value.get());
            insert_sorted(association.get());
            association.release();
            key.release();
            value.release();
        }
    } catch (...) {
        delete_contents();
        throw;
    }
}

zDataBlock zDictionary::to_data_block() const {
    std::vector<unsigned char> payload;
    for (zUInt32 i = 0; i < length(); ++i) {
        append_block(payload, get_association(i)->get_key());
        append_block(payload, get_association(i)->get_value());
    }
    return block_of(class_id, payload);
}

zString zDictionary::get_class_name() const {
    return zString("zDictionary");
}

zObjectBase* zDictionary::new_instance(int copy) const {
    zDictionary* made =
        copy == 1 ? new (std::nothrow) zDictionary(*this) : new (std::nothrow) zDictionary;
    if (made == nullptr) throw_new_instance_not_allocated("zDictionary");
    return made;
}

zDictionary& zDictionary::add(zObjectBase* key, zObjectBase* value) {
    auto association = std::make_unique<zAssociation>(key, value);
    insert_sorted(association.get());
    association.release();
    return *this;
}

zDictionary& zDictionary::add(zObjectBase* object) {
    if (auto* given = dynamic_cast<zAssociation*>(object)) {
        return add(given->get_key(), given->get_value());
    }
    return add(object, object);
}

bool zDictionary::add_unique(zObjectBase* object) {
    auto association = std::make_unique<zAssociation>(object, object);
    zUInt32 position = 0;
    if (search(object, &position, nullptr, nullptr)) return false;
    insert_at(position, association.get());
    association.release();
    return true;
}

zDictionary& zDictionary::add_copies(const zCollectionBase& c) {
    const auto* other = dynamic_cast<const zDictionary*>(&c);
    if (other == nullptr) {
        zSorted::add_copies(c);
        return *this;
    }
    // A snapshot, so that a dictionary can take copies of itself.
    std::vector<zAssociation> sources;
    for (zUInt32 i = 0; i < other->length(); ++i) sources.push_back(*other->get_association(i));
    reserve(length() + static_cast<zUInt32>(sources.size()));
    for (const zAssociation& source : sources) {
        std::unique_ptr<zObjectBase> key(source.get_key() ? source.get_key()->clone() : nullptr);
        std::unique_ptr<zObjectBase> value;
        zObjectBase* value_copy = key.get();
        if (source.get_value() != source.get_key()) {
            value.reset(source.get_value() ? source.get_value()->clone() : nullptr);
            value_copy = value.get();
        }
        add(key.get(), value_copy);
        key.release();
        value.release();
    }
    return *this;
}

zDictionary& zDictionary::clear() {
    Taken taken;
    for (zUInt32 i = 0; i < length(); ++i) taken.push_back(get_association(i));
    zSorted::clear();
    destroy(taken, false, false);
    return *this;
}

int zDictionary::delete_at(zUInt32 index) {
    destroy({static_cast<zAssociation*>(pop(index))}, true, true);
    return 1;
}

int zDictionary::delete_one(const zObjectBase& key, zUInt32 n) {
    zUInt32 position = 0;
    if (length() == 0 || !locate(&key, n, &position, 0, length() - 1)) return 0;
    destroy({static_cast<zAssociation*>(take(position))}, true, true);
    return 1;
}

int zDictionary::delete_one(zFuncArg* f, zUInt32 n) {
    zUInt32 position = 0;
    if (!scan(f, n, &position)) return 0;
    destroy({static_cast<zAssociation*>(take(position))}, true, true);
    return 1;
}

zDictionary::Taken zDictionary::take_matches(const zObjectBase& key) {
    Taken taken;
    zUInt32 position = 0;
    while (length() != 0 && locate(&key, 1, &position, 0, length() - 1)) {
        taken.push_back(static_cast<zAssociation*>(take(position)));
    }
    return taken;
}

zUInt32 zDictionary::delete_all(const zCollectionBase& c) {
    zDynamicArray snapshot;
    snapshot.add_all(c);
    Taken taken;
    for (zUInt32 i = 0; i < snapshot.length(); ++i) {
        if (snapshot.get(i) == nullptr) continue;
        Taken part = take_matches(*snapshot.get(i));
        taken.insert(taken.end(), part.begin(), part.end());
    }
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::delete_all(const zObjectBase& key) {
    Taken taken = take_matches(key);
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::delete_all(zFuncArg* f) {
    Taken taken;
    for (zUInt32 i = 0; i < length();) {
        if (accepted(f, get(i), false)) {
            taken.push_back(static_cast<zAssociation*>(take(i)));
        } else {
            ++i;
        }
    }
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}

zObjectBase* zDictionary::remove(const zObjectBase& key, zUInt32 n) {
    zUInt32 position = 0;
    if (length() == 0 || !locate(&key, n, &position, 0, length() - 1)) return nullptr;
    std::unique_ptr<zAssociation> association(static_cast<zAssociation*>(take(position)));
    return association->get_value();
}

zObjectBase* zDictionary::remove(zFuncArg* f, zUInt32 n) {
    zUInt32 position = 0;
    if (!scan(f, n, &position)) return nullptr;
    std::unique_ptr<zAssociation> association(static_cast<zAssociation*>(take(position)));
    return association->get_value();
}

bool zDictionary::remove_one(const zObjectBase& key, zUInt32 n) {
    zUInt32 position = 0;
    if (length() == 0 || !locate(&key, n, &position, 0, length() - 1)) return false;
    delete take(position);
    return true;
}

bool zDictionary::remove_one(zFuncArg* f, zUInt32 n) {
    zUInt32 position = 0;
    if (!scan(f, n, &position)) return false;
    delete take(position);
    return true;
}

zObjectBase* zDictionary::replace(const zObjectBase& key, zObjectBase* value, zUInt32 n) {
    zUInt32 position = 0;
    if (length() == 0 || !locate(&key, n, &position, 0, length() - 1)) return nullptr;
    zObjectBase* old = get_association(position)->get_value();
    get_association(position)->set_value(value);
    return old;
}

zObjectBase* zDictionary::replace(zFuncArg* f, zObjectBase* value, zUInt32 n) {
    zUInt32 position = 0;
    if (!scan(f, n, &position)) return nullptr;
    zObjectBase* old = get_association(position)->get_value();
    get_association(position)->set_value(value);
    return old;
}

zObjectBase* zDictionary::find(const zObjectBase& key, zUInt32 n) const {
    zUInt32 position = 0;
    if (length() == 0 || !locate(&key, n, &position, 0, length() - 1)) return nullptr;
    return get_association(position)->get_value();
}

zObjectBase* zDictionary::find(zFuncArg* f, zUInt32 n) const {
    zUInt32 position = 0;
    return scan(f, n, &position) ? get_association(position)->get_value() : nullptr;
}

zCollectionBase* zDictionary::select_copies(zFuncArg* f) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zUInt32 i = 0; i < length(); ++i) {
        // The new dictionary's add makes the copy of the association.
        if (accepted(f, get(i), false)) made->add(get(i));
    }
    return made.release();
}

int zDictionary::remove_key(const zObjectBase& key, zUInt32 n) {
    zUInt32 position = 0;
    if (length() == 0 || !locate(&key, n, &position, 0, length() - 1)) return 0;
    std::unique_ptr<zAssociation> association(static_cast<zAssociation*>(take(position)));
    if (association->get_value() != association->get_key()) delete association->get_value();
    return 1;
}

zUInt32 zDictionary::delete_values() {
    Taken taken;
    for (zUInt32 i = 0; i < length(); ++i) taken.push_back(get_association(i));
    zSorted::clear();
    destroy(taken, false, true);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::delete_contents() {
    Taken taken;
    for (zUInt32 i = 0; i < length(); ++i) taken.push_back(get_association(i));
    zSorted::clear();
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}

// -- ranged forms

namespace {

std::function<bool(zObjectBase*)> object_test(const zObjectBase& o) {
    return [&o](zObjectBase* e) { return e != nullptr && o == *e; };
}

std::function<bool(zObjectBase*)> func_test(zFuncArg* f) {
    return [f](zObjectBase* e) { return accepted(f, e, true); };
}

std::function<bool(zObjectBase*)> collection_test(const zCollectionBase& c) {
    return [&c](zObjectBase* e) { return e != nullptr && c.contains(*e, 1); };
}

}  // namespace

zUInt32 zDictionary::index_in_range(const Test& test, zUInt32 n, zUInt32 start, zUInt32 end) const {
    if (length() == 0) return z_npos;
    bounds_check(start, end, n);
    zUInt32 seen = 0;
    for (zUInt32 i = start; i <= end && i < length(); ++i) {
        if (test(get(i)) && ++seen == n) return i;
    }
    return z_npos;
}

zDictionary::Taken zDictionary::take_in_range(const Test& test, zUInt32 start, zUInt32 end) {
    Taken taken;
    if (length() == 0) return taken;
    bounds_check(start, end);
    zUInt32 i = start;
    while (i <= end && i < length()) {
        if (!test(get(i))) {
            ++i;
            continue;
        }
        taken.push_back(static_cast<zAssociation*>(take(i)));
        if (end == 0) break;
        --end;
    }
    return taken;
}

zDictionary::Taken zDictionary::take_span(zUInt32 position, zUInt32 number) {
    span_check(position, number);
    Taken taken;
    for (zUInt32 i = 0; i < number; ++i)
        taken.push_back(static_cast<zAssociation*>(take(position)));
    return taken;
}

zCollectionBase* zDictionary::adopt_new(const Taken& taken) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    auto* dictionary = dynamic_cast<zDictionary*>(made.get());
    for (zAssociation* association : taken) {
        if (dictionary != nullptr) {
            dictionary->insert_sorted(association);
        } else {
            made->add(association->get_key());
            delete association;
        }
    }
    return made.release();
}

int zDictionary::delete_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                            zUInt32 end) {
    zUInt32 at = index_in_range(object_test(o), n, start, end);
    if (at == z_npos) return 0;
    if (out_index != nullptr) *out_index = at;
    destroy({static_cast<zAssociation*>(take(at))}, true, true);
    return 1;
}

int zDictionary::delete_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                            zUInt32 end) {
    zUInt32 at = index_in_range(func_test(f), n, start, end);
    if (at == z_npos) return 0;
    if (out_index != nullptr) *out_index = at;
    destroy({static_cast<zAssociation*>(take(at))}, true, true);
    return 1;
}

zUInt32 zDictionary::delete_all(const zCollectionBase& c, zUInt32 start, zUInt32 end) {
    Taken taken = take_in_range(collection_test(c), start, end);
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::delete_all(const zObjectBase& o, zUInt32 start, zUInt32 end) {
    Taken taken = take_in_range(object_test(o), start, end);
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::delete_all(zFuncArg* f, zUInt32 start, zUInt32 end) {
    Taken taken = take_in_range(func_test(f), start, end);
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::delete_span(zUInt32 position, zUInt32 number) {
    Taken taken = take_span(position, number);
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}

zObjectBase* zDictionary::remove(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                 zUInt32 end) {
    zUInt32 at = index_in_range(object_test(o), n, start, end);
    if (at == z_npos) return nullptr;
    if (out_index != nullptr) *out_index = at;
    std::unique_ptr<zAssociation> association(static_cast<zAssociation*>(take(at)));
    return association->get_value();
}

zObjectBase* zDictionary::remove(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                                 zUInt32 end) {
    zUInt32 at = index_in_range(func_test(f), n, start, end);
    if (at == z_npos) return nullptr;
    if (out_index != nullptr) *out_index = at;
    std::unique_ptr<zAssociation> association(static_cast<zAssociation*>(take(at)));
    return association->get_value();
}

bool zDictionary::remove_one(const zObjectBase& o, zUInt32 n, zUInt32* out_index, zUInt32 start,
                             zUInt32 end) {
    zUInt32 at = index_in_range(object_test(o), n, start, end);
    if (at == z_npos) return false;
    if (out_index != nullptr) *out_index = at;
    delete take(at);
    return true;
}

bool zDictionary::remove_one(zFuncArg* f, zUInt32 n, zUInt32* out_index, zUInt32 start,
                             zUInt32 end) {
    zUInt32 at = index_in_range(func_test(f), n, start, end);
    if (at == z_npos) return false;
    if (out_index != nullptr) *out_index = at;
    delete take(at);
    return true;
}

zUInt32 zDictionary::remove_all(const zCollectionBase& c, zUInt32 start, zUInt32 end) {
    Taken taken = take_in_range(collection_test(c), start, end);
    destroy(taken, false, false);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::remove_all(const zObjectBase& o, zUInt32 start, zUInt32 end) {
    Taken taken = take_in_range(object_test(o), start, end);
    destroy(taken, false, false);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::remove_all(zFuncArg* f, zUInt32 start, zUInt32 end) {
    Taken taken = take_in_range(func_test(f), start, end);
    destroy(taken, false, false);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::remove_span(zUInt32 position, zUInt32 number) {
    Taken taken = take_span(position, number);
    destroy(taken, false, false);
    return static_cast<zUInt32>(taken.size());
}

zCollectionBase* zDictionary::extract_all(const zCollectionBase& c, zUInt32 start, zUInt32 end) {
    return adopt_new(take_in_range(collection_test(c), start, end));
}

zCollectionBase* zDictionary::extract_all(const zObjectBase& o, zUInt32 start, zUInt32 end) {
    return adopt_new(take_in_range(object_test(o), start, end));
}

zCollectionBase* zDictionary::extract(zFuncArg* f, zUInt32 start, zUInt32 end) {
    return adopt_new(take_in_range(func_test(f), start, end));
}

zCollectionBase* zDictionary::extract_span(zUInt32 position, zUInt32 number) {
    return adopt_new(take_span(position, number));
}
