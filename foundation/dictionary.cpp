/*
 * Keeps associations of a key and a value in key order and settles, for each way of taking one
 * out, which of the three objects is deleted. The sorted base holds the entries and finds
 * positions; the methods here look up a position, take the entry out, and then pass it to
 * release_entry or destroy. The associations belong to the dictionary, whereas keys and values are
 * plain pointers that outlive it unless a deleting method is called. Taking out before deleting
 * matters throughout, because lookups compare through the stored keys.
 */
#include "foundation/dictionary.h"

#include <memory>
#include <new>
#include <vector>

#include "foundation/byte_reader.h"
#include "foundation/class_registry.h"
#include "foundation/collection_block.h"
#include "foundation/collection_walk.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"

using namespace collection_walk;

VX_REGISTER_CLASS(93, 101);
VX_REGISTER_CLASS(103, 3);

namespace {

// Null ordering is passed on to the sorted base. A damaged block throws out of the constructor;
// null is returned just when the object's own memory cannot be had.
zObjectBase* read_dictionary(const zDataBlock& block) {
    return new (std::nothrow) zDictionary(block, nullptr);
}

// The comma expression gives the constant a value, so the registration runs as part of static
// initialisation.
[[maybe_unused]] const bool reader_registered =
    (register_block_reader(zDictionary::class_id, &read_dictionary), true);

}  // namespace

// ---- zAssociation

namespace {

// Null equals only null, and no operator is called on it.
bool keys_equal(const zObjectBase* a, const zObjectBase* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return *a == *b;
}

// Null sorts before any object, and two nulls are not less than each other, which agrees with
// keys_equal.
bool key_less(const zObjectBase* a, const zObjectBase* b) {
    if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
    return *a < *b;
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
    // Differing class ids settle the order, so the cast below is reached only for an object that
    // reports the association's id. The value takes no part: two associations with equal keys
    // compare as 0 whatever they hold.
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

// Shares the key and value objects with other; only the associations are new. Because it
// delegates, the object counts as constructed when the body starts, so a throw there runs the
// destructor, which frees the associations already inserted.
zDictionary::zDictionary(const zDictionary& other) : zDictionary(other.get_compare()) {
    reserve(other.length());
    for (zUInt32 i = 0; i < other.length(); ++i) {
        const zAssociation* source = other.get_association(i);
        // Appending keeps the order: it is the other's under the same ordering.
        insert_at(length(), new zAssociation(source->get_key(), source->get_value()));
    }
}

// No delegation here, so the destructor does not run if reading throws; read_pairs cleans up after
// itself.
zDictionary::zDictionary(const zDataBlock& block, zCompare* ordering) : zSorted(ordering, 0) {
    read_pairs(block);
}

zDictionary::~zDictionary() {
    clear();
}

// The cast relies on every stored element being a zAssociation, so whatever is inserted must be
// wrapped in one first.
const zObjectBase* zDictionary::key_of(const zObjectBase* element) const {
    return element != nullptr ? static_cast<const zAssociation*>(element)->get_key() : nullptr;
}

// The entries must already be out of the dictionary. Keys and values go to delete_once as one list
// because the same pointer may occur repeatedly: add(object) stores one object as both key and
// value, and two entries may share a value.
void zDictionary::destroy(const Taken& taken, bool keys, bool values) {
    std::vector<zObjectBase*> doomed;
    for (zObjectBase* entry : taken) {
        auto* association = static_cast<zAssociation*>(entry);
        if (keys) doomed.push_back(association->get_key());
        if (values) doomed.push_back(association->get_value());
    }
    delete_once(doomed);
    for (zObjectBase* association : taken) delete association;
}

zObjectBase* zDictionary::release_entry(zObjectBase* entry) {
    std::unique_ptr<zAssociation> association(static_cast<zAssociation*>(entry));
    // The value is read before the association is freed at the end of the scope; the key is
    // neither deleted nor returned.
    return association->get_value();
}

zUInt32 zDictionary::delete_entries(std::vector<zObjectBase*>& entries) {
    destroy(entries, true, true);
    // Counts entries, not objects: two entries sharing one value answer 2.
    return static_cast<zUInt32>(entries.size());
}

// Another dictionary receives the association itself, placed by that dictionary's own ordering.
// Any other collection receives just the key, and the association is deleted.
void zDictionary::move_entries(zCollectionBase& into, const std::vector<zObjectBase*>& entries) {
    auto* dictionary = dynamic_cast<zDictionary*>(&into);
    for (zObjectBase* entry : entries) {
        if (dictionary != nullptr) {
            dictionary->insert_sorted(entry);
        } else {
            into.add(static_cast<zAssociation*>(entry)->get_key());
            delete entry;
        }
    }
}

void zDictionary::read_pairs(const zDataBlock& block) {
    int id = block.get_block_class_id();
    if (id != class_id) {
        throw_block_conversion(
            "zDictionary::zDictionary - invalid zDataBlock conversion\nWanted id #%i, not #%i",
            class_id, id);
    }
    // A key or value may be a dictionary block itself, so object_of_block can lead back here; the
    // guard stays alive for the whole read.
    zBlockDepthGuard depth;
    zByteReader reader = block.payload_reader();
    // Two blocks make one pair, so six nested blocks reserve room for three entries.
    reserve_for_reading(count_nested_blocks(reader) / 2);
    try {
        while (!reader.at_end()) {
            zBlockSpan key_span = take_nested_block(reader);
            // A key without its value is damage too.
            zBlockSpan value_span = take_nested_block(reader);
            // Both spans are taken before either object is built, so an odd number of blocks fails
            // with nothing from this pair to free.
            zReadObject key(object_of_block(key_span));
            zReadObject value(object_of_block(value_span));
            auto association = std::make_unique<zAssociation>(key.get(), value.get());
            // Until the insertion succeeds the three holders free their objects on a throw.
            // Afterwards the entry is covered by the handler below, so they let go and nothing is
            // freed twice.
            insert_sorted(association.get());
            association.release();
            key.release();
            value.release();
        }
    } catch (...) {
        // What this reader made, keys and values with what they hold.
        for (zObjectBase* entry : take_everything()) {
            auto* association = static_cast<zAssociation*>(entry);
            // Every object here was built from its own block, so none occurs twice and the list
            // needs no check for duplicates.
            delete_read_object(association->get_key());
            delete_read_object(association->get_value());
            delete association;
        }
        throw;
    }
}

zDataBlock zDictionary::to_data_block() const {
    std::vector<unsigned char> payload;
    for (zUInt32 i = 0; i < length(); ++i) {
        // Pairs lie flat, key then value, with no association header around them, as read_pairs
        // expects; two entries give four nested blocks.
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
    // Inserted before the holder lets go: if insertion throws, the association is freed while key
    // and value stay with the caller.
    insert_sorted(association.get());
    association.release();
    return *this;
}

zDictionary& zDictionary::add(zObjectBase* object) {
    if (auto* given = dynamic_cast<zAssociation*>(object)) {
        // A given association is only read: a new one is built around its key and value, and the
        // given one stays the caller's.
        return add(given->get_key(), given->get_value());
    }
    return add(object, object);
}

bool zDictionary::add_unique(zObjectBase* object) {
    auto association = std::make_unique<zAssociation>(object, object);
    zUInt32 position = 0;
    // On a miss, position is where the key belongs, so insert_at keeps the order without a second
    // search. With keys 10 and 30, adding 20 gives position 1. On a hit the unused association is
    // freed.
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
        // When one object serves as both key and value it is cloned once and the copy serves as
        // both too; value then stays empty.
        if (source.get_value() != source.get_key()) {
            value.reset(source.get_value() ? source.get_value()->clone() : nullptr);
            value_copy = value.get();
        }
        // The holders let go after add has succeeded, so a throw frees both clones.
        add(key.get(), value_copy);
        key.release();
        value.release();
    }
    return *this;
}

zDictionary::Taken zDictionary::take_everything() {
    Taken taken = entries();
    // The base's clear is named explicitly because zDictionary::clear calls this method, and an
    // unqualified call would recurse.
    zSorted::clear();
    return taken;
}

zDictionary& zDictionary::clear() {
    // Both flags are false, so only the associations are deleted.
    destroy(take_everything(), false, false);
    return *this;
}

int zDictionary::destroy_at(zUInt32 position) {
    if (position == z_npos) return 0;
    destroy({take(position)}, true, true);
    return 1;
}

int zDictionary::delete_one(const zObjectBase& key, zUInt32 n) {
    return destroy_at(position_of(key, n));
}

int zDictionary::delete_one(zFuncArg* f, zUInt32 n) {
    return destroy_at(position_of(f, n));
}

zDictionary::Taken zDictionary::take_matches(const zObjectBase& key) {
    Taken taken;
    // Searches afresh each round because take closes the gap: with keys a, b, b, c the matches for
    // b are both taken at position 1.
    for (zUInt32 at = position_of(key, 1); at != z_npos; at = position_of(key, 1)) {
        taken.push_back(take(at));
    }
    return taken;
}

zUInt32 zDictionary::delete_all(const zCollectionBase& c) {
    Taken taken;
    for (zObjectBase* probe : elements_of(c)) {
        if (probe == nullptr) continue;
        // Nothing is deleted until all probes are done, since a probe may itself be a key stored
        // here.
        Taken part = take_matches(*probe);
        taken.insert(taken.end(), part.begin(), part.end());
    }
    return delete_entries(taken);
}

zUInt32 zDictionary::delete_all(const zObjectBase& key) {
    Taken taken = take_matches(key);
    // Passing a stored key is allowed during the search, but that object is deleted here, so the
    // caller's reference is dead afterwards.
    return delete_entries(taken);
}

zUInt32 zDictionary::delete_all(zFuncArg* f) {
    Taken taken;
    for (zUInt32 i = 0; i < length();) {
        if (accepts_nonzero(f, get(i))) {
            // The index stays put after a take, because the next entry has moved into its place.
            taken.push_back(take(i));
        } else {
            ++i;
        }
    }
    return delete_entries(taken);
}

bool zDictionary::remove_one(const zObjectBase& key, zUInt32 n) {
    zUInt32 position = position_of(key, n);
    if (position == z_npos) return false;
    // Frees the association alone; the returned value is ignored, and key and value live on.
    release_entry(take(position));
    return true;
}

bool zDictionary::remove_one(zFuncArg* f, zUInt32 n) {
    zUInt32 position = position_of(f, n);
    if (position == z_npos) return false;
    release_entry(take(position));
    return true;
}

zObjectBase* zDictionary::replace(const zObjectBase& key, zObjectBase* value, zUInt32 n) {
    return replace_value(position_of(key, n), value);
}

zObjectBase* zDictionary::replace(zFuncArg* f, zObjectBase* value, zUInt32 n) {
    return replace_value(position_of(f, n), value);
}

// Entries are ordered by key, so changing the value needs no move. The old value is handed back
// undeleted; null means either no match or that the old value was null.
zObjectBase* zDictionary::replace_value(zUInt32 position, zObjectBase* value) {
    if (position == z_npos) return nullptr;
    zObjectBase* old = get_association(position)->get_value();
    get_association(position)->set_value(value);
    return old;
}

zObjectBase* zDictionary::find(const zObjectBase& key, zUInt32 n) const {
    zUInt32 position = position_of(key, n);
    // Null can likewise mean a missing key or a stored null value.
    return position != z_npos ? get_association(position)->get_value() : nullptr;
}

zObjectBase* zDictionary::find(zFuncArg* f, zUInt32 n) const {
    zUInt32 position = position_of(f, n);
    return position != z_npos ? get_association(position)->get_value() : nullptr;
}

zCollectionBase* zDictionary::select_copies(zFuncArg* f) const {
    std::unique_ptr<zCollectionBase> made(new_collection());
    for (zUInt32 i = 0; i < length(); ++i) {
        // The new dictionary's add makes the copy of the association.
        if (accepts_nonzero(f, get(i))) made->add(get(i));
    }
    return made.release();
}

int zDictionary::remove_key(const zObjectBase& key, zUInt32 n) {
    zUInt32 position = position_of(key, n);
    if (position == z_npos) return 0;
    std::unique_ptr<zAssociation> association(static_cast<zAssociation*>(take(position)));
    // The value is deleted but the key is left alive, so a value that is the same object as the
    // key is spared.
    if (association->get_value() != association->get_key()) delete association->get_value();
    return 1;
}

zUInt32 zDictionary::delete_values() {
    Taken taken = take_everything();
    // The dictionary ends up empty and its keys survive, except for an object stored as both key
    // and value, which is deleted as a value.
    destroy(taken, false, true);
    return static_cast<zUInt32>(taken.size());
}

zUInt32 zDictionary::delete_contents() {
    // Emptied first, so no entry still points at an object while it is being deleted.
    Taken taken = take_everything();
    destroy(taken, true, true);
    return static_cast<zUInt32>(taken.size());
}
