// Query trees: the operator nodes, the tokenizer, the four query modes and the
// boolean grammar, and the text form shown under the search field.

#include "archive/query_parser.h"

#include <new>
#include <string>
#include <vector>

#include "archive/search_engine.h"
#include "foundation/class_registry.h"
#include "foundation/dynamic_array.h"
#include "foundation/symbol_table.h"

VX_REGISTER_CLASS(18024, 3);
VX_REGISTER_CLASS(18025, 3);

namespace {

bool is_word(const zObjectBase* node) {
    return node != nullptr && node->get_class_id() == zSymbol::class_id;
}

bool is_phrase(const zObjectBase* node) {
    return node != nullptr && node->get_class_id() == zDynamicArray::class_id;
}

bool is_operator_node(const zObjectBase* node) {
    return node != nullptr && (node->get_class_id() == zVXBinaryOp::class_id ||
                               node->get_class_id() == zVXNotOp::class_id);
}

void delete_query_node(zObjectBase* node) {
    zVXSearchEngine::delete_query_node(node);
}

}  // namespace

// ---- walks over operator nodes

struct zVXQueryNodeAccess {
    static bool is_binary(const zObjectBase* node) {
        return node != nullptr && node->get_class_id() == zVXBinaryOp::class_id;
    }
    static bool is_not(const zObjectBase* node) {
        return node != nullptr && node->get_class_id() == zVXNotOp::class_id;
    }

    // Deletes a tree in constant space: an operator node on the left is rotated
    // up until the node at hand has a leaf there, which goes with the node; the
    // walk then moves on to the right. Every node is emptied before its delete,
    // so no destructor recurses.
    static void delete_tree(zObjectBase* node) noexcept {
        while (is_operator_node(node)) {
            if (is_binary(node)) {
                auto* op = static_cast<zVXBinaryOp*>(node);
                zObjectBase* left = op->left_;
                if (is_binary(left)) {
                    auto* up = static_cast<zVXBinaryOp*>(left);
                    op->left_ = up->right_;
                    up->right_ = op;
                    node = up;
                    continue;
                }
                if (is_not(left)) {
                    auto* up = static_cast<zVXNotOp*>(left);
                    op->left_ = up->operand_;
                    up->operand_ = op;
                    node = up;
                    continue;
                }
                node = op->right_;
                op->left_ = nullptr;
                op->right_ = nullptr;
                delete_query_node(left);
                delete op;
            } else {
                auto* negation = static_cast<zVXNotOp*>(node);
                node = negation->operand_;
                negation->operand_ = nullptr;
                delete negation;
            }
        }
        delete_query_node(node);
    }

    static zObjectBase* copy_leaf(const zObjectBase* node) {
        if (node == nullptr) return nullptr;
        if (is_word(node)) return const_cast<zObjectBase*>(node);
        // A phrase's copy holds the same symbols in a new array.
        if (is_phrase(node)) return node->new_instance(1);
        return nullptr;
    }

    // Operator nodes are made first with empty operands, which the jobs fill
    // in; a failure leaves a whole tree to delete.
    static zObjectBase* copy_tree(const zObjectBase* root) {
        struct Job {
            const zObjectBase* from;
            zObjectBase** to;
        };
        zObjectBase* copy = nullptr;
        std::vector<Job> jobs;
        try {
            jobs.push_back({root, &copy});
            while (!jobs.empty()) {
                Job job = jobs.back();
                jobs.pop_back();
                if (is_binary(job.from)) {
                    const auto* from = static_cast<const zVXBinaryOp*>(job.from);
                    auto* made = new (std::nothrow) zVXBinaryOp(from->op_, nullptr, nullptr);
                    if (made == nullptr) throw_new_instance_not_allocated("zVXBinaryOp");
                    *job.to = made;
                    // The left side first: along a right chain the list stays short.
                    jobs.push_back({from->right_, &made->right_});
                    jobs.push_back({from->left_, &made->left_});
                } else if (is_not(job.from)) {
                    const auto* from = static_cast<const zVXNotOp*>(job.from);
                    auto* made = new (std::nothrow) zVXNotOp(nullptr);
                    if (made == nullptr) throw_new_instance_not_allocated("zVXNotOp");
                    *job.to = made;
                    jobs.push_back({from->operand_, &made->operand_});
                } else {
                    *job.to = copy_leaf(job.from);
                }
            }
        } catch (...) {
            delete_tree(copy);
            throw;
        }
        return copy;
    }
};

zObjectBase* copy_query_node(const zObjectBase* node) {
    if (is_operator_node(node)) return zVXQueryNodeAccess::copy_tree(node);
    return zVXQueryNodeAccess::copy_leaf(node);
}

// ---- zVXBinaryOp

zVXBinaryOp::~zVXBinaryOp() {
    zObjectBase* left = left_;
    zObjectBase* right = right_;
    left_ = nullptr;
    right_ = nullptr;
    zVXQueryNodeAccess::delete_tree(left);
    zVXQueryNodeAccess::delete_tree(right);
}

zString zVXBinaryOp::get_class_name() const {
    return zString("zVXBinaryOp");
}

zObjectBase* zVXBinaryOp::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zVXBinaryOp");
    return zVXQueryNodeAccess::copy_tree(this);
}

// ---- zVXNotOp

zVXNotOp::~zVXNotOp() {
    zObjectBase* operand = operand_;
    operand_ = nullptr;
    zVXQueryNodeAccess::delete_tree(operand);
}

zString zVXNotOp::get_class_name() const {
    return zString("zVXNotOp");
}

zObjectBase* zVXNotOp::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zVXNotOp");
    return zVXQueryNodeAccess::copy_tree(this);
}

// ---- text form

zString& zVXSearchEngine::query_to_text(const zObjectBase* node, zString& out) {
    // A stack of what is still to be written: nodes, fixed texts and runs of
    // closing parentheses. A run grows in place, so a chain of any length
    // needs only a few entries; the text is built whole and appended once.
    struct Piece {
        const zObjectBase* node;
        const char* text;
        zUInt32 closing;
    };
    std::vector<Piece> pieces;
    auto push_closing = [&pieces] {
        if (!pieces.empty() && pieces.back().closing > 0)
            ++pieces.back().closing;
        else
            pieces.push_back({nullptr, nullptr, 1});
    };
    std::string text;
    pieces.push_back({node, nullptr, 0});
    while (!pieces.empty()) {
        Piece piece = pieces.back();
        pieces.pop_back();
        const zObjectBase* at = piece.node;
        if (piece.closing > 0) {
            text.append(piece.closing, ')');
        } else if (piece.text != nullptr) {
            text += piece.text;
        } else if (at == nullptr) {
            text += "<NIL>";
        } else if (is_word(at)) {
            const zString& name = static_cast<const zSymbol*>(at)->get_name();
            text.append(name.c_str(), name.length());
        } else if (is_phrase(at)) {
            const auto* phrase = static_cast<const zDynamicArray*>(at);
            text += '"';
            pieces.push_back({nullptr, "\"", 0});
            for (zUInt32 i = phrase->length(); i-- > 0;) {
                pieces.push_back({phrase->get(i), nullptr, 0});
                if (i > 0) pieces.push_back({nullptr, " ", 0});
            }
        } else if (at->get_class_id() == zVXBinaryOp::class_id) {
            const auto* op = static_cast<const zVXBinaryOp*>(at);
            text += '(';
            push_closing();
            pieces.push_back({op->get_right(), nullptr, 0});
            pieces.push_back({nullptr,
                              op->get_op() == op_and  ? " AND "
                              : op->get_op() == op_or ? " OR "
                                                      : " NEAR ",
                              0});
            pieces.push_back({op->get_left(), nullptr, 0});
        } else if (at->get_class_id() == zVXNotOp::class_id) {
            text += "(NOT ";
            push_closing();
            pieces.push_back({static_cast<const zVXNotOp*>(at)->get_operand(), nullptr, 0});
        }
    }
    out += zString(text.data(), zUInt32(text.size()));
    return out;
}

zString& zVXSearchEngine::get_query_text(zString& out) const {
    out = zString();
    return query_to_text(main_query_, out);
}

// ---- tokenizer

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_alnum(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z');
}

// Room for one more element, doubling the capacity: the array itself grows by
// a fixed step, which would copy a long query's tokens over and over.
void make_room(zDynamicArray& list) {
    if (list.length() + 1 >= list.capacity()) list.reserve(list.capacity() * 2 + 8);
}

}  // namespace

void zVXSearchEngine::delete_tokens(zDynamicArray& tokens) {
    for (zUInt32 i = 0; i < tokens.length(); ++i) delete_query_node(tokens.get(i));
    tokens.clear();
}

zObjectBase* zVXSearchEngine::collapse_phrase(zDynamicArray* list) {
    bool drop = list->length() == 0;
    for (zUInt32 i = 0; i < list->length(); ++i)
        if (list->get(i) == nullptr) drop = true;
    if (drop) {
        delete_tokens(*list);
        delete list;
        return nullptr;
    }
    if (list->length() == 1) {
        zObjectBase* only = list->get(0);
        delete list;
        return only;
    }
    return list;
}

void zVXSearchEngine::tokenize(const zString& text, zDynamicArray& tokens, bool quotes) const {
    std::string t;
    t.reserve(text.length() + 16);
    for (zUInt32 i = 0; i < text.length(); ++i) {
        char c = text[i];
        // A quote always begins a token.
        if (quotes && c == '"') t += ' ';
        t += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    auto add_word = [&](std::size_t start, std::size_t end) {
        if (end <= start) return;
        make_room(tokens);
        tokens.add(symbols_.find(zString(t.data() + start, zUInt32(end - start))));
    };
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && is_space(t[i])) ++i;
        std::size_t start = i;
        while (i < t.size() && !is_space(t[i])) {
            char c = t[i];
            bool next_digit = i + 1 < t.size() && is_digit(t[i + 1]);
            if (is_alnum(c)) {
                ++i;
            } else if (c == '"' && quotes) {
                add_word(start, i);
                std::size_t close = t.find('"', i + 1);
                if (close == i + 1) {
                    // An empty pair: the second quote opens the phrase.
                    i = close;
                    start = i;
                    continue;
                }
                std::size_t stop = close == std::string::npos ? t.size() : close;
                auto* phrase = new zDynamicArray;
                try {
                    tokenize(zString(t.data() + i + 1, zUInt32(stop - i - 1)), *phrase, false);
                } catch (...) {
                    delete phrase;
                    throw;
                }
                try {
                    make_room(tokens);
                } catch (...) {
                    delete_tokens(*phrase);
                    delete phrase;
                    throw;
                }
                tokens.add(collapse_phrase(phrase));
                i = close == std::string::npos ? t.size() : close + 1;
                start = i;
            } else if (c == '\'' || c == '`' || c == '\x92') {
                // The rest of the word goes: "knight's" reads as "knight".
                std::size_t stop = i;
                while (stop < t.size() && !is_space(t[stop])) ++stop;
                t.erase(i, stop - i);
            } else if (c == '-' && next_digit) {
                ++i;
            } else if (c == '.' && next_digit) {
                t.erase(i, 1);
            } else {
                t[i] = ' ';
            }
        }
        add_word(start, i);
    }
}

// ---- chains

void zVXSearchEngine::build_or_chain(zDynamicArray& tokens) {
    zDynamicArray kept;
    kept.reserve(tokens.length());
    for (zUInt32 i = 0; i < tokens.length(); ++i)
        if (tokens.get(i) != nullptr) kept.add(tokens.get(i));
    tokens.clear();
    if (kept.length() == 0) return;
    zObjectBase* chain = kept.get(kept.length() - 1);
    for (zUInt32 i = kept.length() - 1; i-- > 0;)
        chain = new zVXBinaryOp(op_or, kept.get(i), chain);
    tokens.add(chain);
}

void zVXSearchEngine::build_and_chain(zDynamicArray& tokens) {
    for (zUInt32 i = 0; i < tokens.length(); ++i) {
        if (tokens.get(i) == nullptr) {
            delete_tokens(tokens);
            return;
        }
    }
    if (tokens.length() < 2) return;
    zObjectBase* chain = tokens.get(tokens.length() - 1);
    for (zUInt32 i = tokens.length() - 1; i-- > 0;)
        chain = new zVXBinaryOp(op_and, tokens.get(i), chain);
    tokens.clear();
    tokens.add(chain);
}

// ---- the boolean grammar

namespace {

// A missing operator word never matches: an unknown token is null as well.
bool is_operator_at(const zDynamicArray& tokens, zUInt32 index, const zSymbol* op) {
    return op != nullptr && index < tokens.length() && tokens.get(index) == op;
}

zObjectBase* combine(int op, zObjectBase* left, zObjectBase* right) {
    if (left == nullptr || right == nullptr) {
        delete_query_node(left);
        delete_query_node(right);
        return nullptr;
    }
    return new zVXBinaryOp(op, left, right);
}

constexpr int step_not = -1;

// An operator whose right side is still being parsed; AND, OR and NEAR keep
// their left operand token.
struct PendingStep {
    int op;
    zObjectBase* left;
};

// The node of one step over the result of its right side; consumes both.
zObjectBase* finish_step(const PendingStep& step, zObjectBase* right) {
    switch (step.op) {
        case zVXBinaryOp::op_and:
            return combine(zVXBinaryOp::op_and, step.left, right);
        case zVXBinaryOp::op_or:
            if (step.left == nullptr) return right;
            if (right == nullptr) return step.left;
            return new zVXBinaryOp(zVXBinaryOp::op_or, step.left, right);
        case zVXBinaryOp::op_near:
            if (is_operator_node(right)) {
                // NEAR takes only words and phrases: the operator is dropped.
                delete_query_node(right);
                return step.left;
            }
            return combine(zVXBinaryOp::op_near, step.left, right);
        default:
            return new zVXNotOp(right);
    }
}

}  // namespace

bool zVXSearchEngine::parse_tokens(const zDynamicArray& tokens, zUInt32& position,
                                   zObjectBase*& result) const {
    const zUInt32 n = tokens.length();
    if (position >= n) return false;
    // Every operator takes everything to its right, so the steps form one
    // chain: walk it forwards, then build the nodes from the innermost out.
    std::vector<PendingStep> pending;
    zUInt32 at = position;
    for (;;) {
        if (n - at > 2) {
            int op = is_operator_at(tokens, at + 1, and_symbol_)    ? op_and
                     : is_operator_at(tokens, at + 1, or_symbol_)   ? op_or
                     : is_operator_at(tokens, at + 1, near_symbol_) ? op_near
                                                                    : step_not;
            if (op != step_not) {
                pending.push_back({op, tokens.get(at)});
                at += 2;
                continue;
            }
        }
        if (n - at > 1 && is_operator_at(tokens, at, not_symbol_)) {
            pending.push_back({step_not, nullptr});
            at += 1;
            continue;
        }
        break;
    }
    zObjectBase* node = tokens.get(at++);
    std::size_t done = pending.size();
    try {
        for (; done > 0; --done) node = finish_step(pending[done - 1], node);
    } catch (...) {
        // The tokens up to at are consumed either way; the failed step owns
        // neither of its operands yet.
        delete_query_node(node);
        for (std::size_t i = 0; i < done; ++i) delete_query_node(pending[i].left);
        position = at;
        throw;
    }
    position = at;
    result = node;
    return true;
}

// ---- the four modes

namespace {

// The list's first element, the rest deleted; the list is left empty.
zObjectBase* take_first(zDynamicArray& tokens) {
    if (tokens.length() == 0) return nullptr;
    zObjectBase* first = tokens.get(0);
    for (zUInt32 i = 1; i < tokens.length(); ++i) delete_query_node(tokens.get(i));
    tokens.clear();
    return first;
}

// Replaces the tokens by their phrase; collapsing consumes a new array, so the
// list given is never shared.
void collapse_in_place(zDynamicArray& tokens) {
    if (tokens.length() <= 1) return;
    auto* phrase = new zDynamicArray(tokens);
    tokens.clear();
    tokens.add(zVXSearchEngine::collapse_phrase(phrase));
}

}  // namespace

void zVXSearchEngine::parse_query(const zString& text, int mode) {
    delete_query_node(main_query_);
    delete_query_node(highlight_query_);
    main_query_ = nullptr;
    highlight_query_ = nullptr;

    zDynamicArray tokens;
    tokenize(text, tokens, mode != mode_exact_phrase);

    zDynamicArray highlight;
    highlight.reserve(tokens.length());
    if (mode == mode_exact_phrase) {
        highlight = tokens;
        collapse_in_place(highlight);
    } else {
        int operator_ids[4];
        int operator_count = 0;
        for (const zSymbol* op : {and_symbol_, or_symbol_, not_symbol_, near_symbol_})
            if (op != nullptr) operator_ids[operator_count++] = op->get_id();
        for (zUInt32 i = 0; i < tokens.length(); ++i) {
            zObjectBase* token = tokens.get(i);
            bool operator_word = false;
            if (is_word(token)) {
                int id = static_cast<const zSymbol*>(token)->get_id();
                for (int k = 0; k < operator_count; ++k)
                    if (operator_ids[k] == id) operator_word = true;
            }
            if (operator_word) continue;
            // The highlight tree owns phrase lists of its own.
            highlight.add(is_phrase(token) ? copy_query_node(token) : token);
        }
        build_or_chain(highlight);
    }
    highlight_query_ = take_first(highlight);

    switch (mode) {
        case mode_any_words:
            build_or_chain(tokens);
            break;
        case mode_all_words:
            build_and_chain(tokens);
            break;
        case mode_exact_phrase:
            collapse_in_place(tokens);
            break;
        case mode_boolean: {
            zUInt32 position = 0;
            zObjectBase* result = nullptr;
            bool parsed = false;
            try {
                parsed = parse_tokens(tokens, position, result);
            } catch (...) {
                for (zUInt32 i = position; i < tokens.length(); ++i)
                    delete_query_node(tokens.get(i));
                throw;
            }
            // Whatever follows a complete expression is ignored.
            for (zUInt32 i = position; i < tokens.length(); ++i) delete_query_node(tokens.get(i));
            tokens.clear();
            if (parsed) tokens.add(result);
            break;
        }
        default:
            break;
    }
    main_query_ = take_first(tokens);
}
