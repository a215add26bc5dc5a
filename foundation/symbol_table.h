#pragma once
// The word table: named integers (zSymbol) kept in ascending byte order of
// their names and found by binary search. It is filled only from its block
// form, which is the whole word-index file, so its loader treats every block
// as outside data.

#include <memory>

#include "foundation/object.h"
#include "foundation/string.h"

class zSymbol : public zObjectBase {
public:
    static constexpr int class_id = 162;

    zSymbol() : id_(0) {}
    zSymbol(const zString& name, int id) : name_(name), id_(id) {}
    zSymbol(const zSymbol& other) = default;
    zSymbol& operator=(const zSymbol& other) = default;
    ~zSymbol() override;

    // The payload is the word id only; the name is not written.
    zDataBlock to_data_block() const override;
    zString to_string() const override;
    int compare(const zObjectBase& other) const override;
    bool operator==(const zObjectBase& other) const override;
    bool operator<(const zObjectBase& other) const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    const zString& get_name() const { return name_; }
    int get_id() const { return id_; }

private:
    zString name_;
    int id_;
};

class zSymbolTable : public zObjectBase {
public:
    static constexpr int class_id = 163;
    static constexpr zUInt32 granularity = 32;
    static constexpr zUInt32 header_size = 12;        // size, class id, count
    static constexpr zUInt32 record_header_size = 5;  // word id, name length

    // The search engine builds its table with (false, 0, -1, 1).
    explicit zSymbolTable(bool borrowed = false, zUInt32 initial_capacity = 0, int setting_a = -1,
                          int setting_b = 1);
    // A copy has its own array and its own copies of the symbols.
    zSymbolTable(const zSymbolTable& other);
    zSymbolTable& operator=(const zSymbolTable&) = delete;
    ~zSymbolTable() override;

    // Loads the table from a block. The whole block is checked first (size
    // against the bytes there, count, every record against the end, strictly
    // ascending names); a damaged block throws and leaves the table as it was.
    zSymbolTable& operator=(const zDataBlock& block);

    zDataBlock to_data_block() const override;
    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    // Binary search by name (case-sensitive byte order); null when absent.
    zSymbol* find(const zString& name) const;

    zUInt32 length() const { return count_; }
    zUInt32 capacity() const { return capacity_; }
    // The symbol at the index, unchecked.
    zSymbol* get(zUInt32 index) const { return symbols_[index].get(); }
    bool is_borrowed() const { return borrowed_ != 0; }
    int get_setting_a() const { return setting_a_; }
    int get_setting_b() const { return setting_b_; }

    static zUInt32 capacity_for(zUInt32 n) {
        return granularity * ((n + granularity) / granularity);
    }

private:
    void alloc_array(zUInt32 capacity);
    void delete_symbols();

    int setting_a_;
    int setting_b_;
    zUInt32 count_ = 0;
    zUInt32 capacity_ = 0;
    std::unique_ptr<std::unique_ptr<zSymbol>[]> symbols_;
    unsigned char borrowed_;
};
