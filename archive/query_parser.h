#pragma once
// Query trees. A node is a word (a zSymbol of the engine's table, never owned
// by a tree), a phrase (a zDynamicArray of two or more symbols, owned), or one
// of the two operator nodes below, which own their operands except words.

#include "foundation/object.h"
#include "foundation/string.h"

// The walks that rebuild or take apart operator nodes (query_parser.cpp); they
// reach the operand fields so that no walk recurses along a long chain.
struct zVXQueryNodeAccess;

class zVXBinaryOp : public zObjectBase {
public:
    static constexpr int class_id = 18024;
    enum : int { op_and = 0, op_or = 1, op_near = 2 };

    zVXBinaryOp(int op, zObjectBase* left, zObjectBase* right)
        : op_(op), left_(left), right_(right) {}
    zVXBinaryOp(const zVXBinaryOp&) = delete;
    zVXBinaryOp& operator=(const zVXBinaryOp&) = delete;
    // Deletes both operands unless they are words, without recursing.
    ~zVXBinaryOp() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a deep copy (phrases and operator nodes copied, words shared); there is
    // no default node.
    zObjectBase* new_instance(int copy) const override;

    int get_op() const { return op_; }
    zObjectBase* get_left() const { return left_; }
    zObjectBase* get_right() const { return right_; }

private:
    friend struct zVXQueryNodeAccess;
    int op_;
    zObjectBase* left_;
    zObjectBase* right_;
};

class zVXNotOp : public zObjectBase {
public:
    static constexpr int class_id = 18025;

    explicit zVXNotOp(zObjectBase* operand) : operand_(operand) {}
    zVXNotOp(const zVXNotOp&) = delete;
    zVXNotOp& operator=(const zVXNotOp&) = delete;
    ~zVXNotOp() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    zObjectBase* new_instance(int copy) const override;

    zObjectBase* get_operand() const { return operand_; }

private:
    friend struct zVXQueryNodeAccess;
    zObjectBase* operand_;
};

// A copy that shares no owned part with the original: words are shared,
// phrases and operator nodes are new. Null gives null. Trees of any depth are
// copied without recursion.
zObjectBase* copy_query_node(const zObjectBase* node);
