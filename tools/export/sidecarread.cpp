/*
 * Parses JSON text into a tree of Value nodes and copies the parts it knows into a Sidecar. Reader
 * is a recursive descent parser: document() calls value(), which looks at the next character and
 * hands over to object(), list(), string() or number(), all moving the one position pos_. The
 * first failure is kept and each caller returns false at once, so pos_ still shows where reading
 * stopped. readSidecar() then looks members up by key and kind, refusing entries that lack a
 * required field and leaving defaults where an optional one is absent.
 */
#include "tools/export/sidecarread.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

constexpr int MAX_DEPTH = 16;  // the sidecar nests three levels

// A JSON value, enough of it for the sidecar: objects keep their members by
// key, numbers their value, strings their decoded text.
struct Value {
    enum Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Null;
    double number = 0.0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> members;
};

class Reader {
  public:
    explicit Reader(const std::string& t) : t_(t) {}

    bool document(Value& v) {
        if (!value(v, 0)) return false;
        blanks();
        return pos_ == t_.size() || fail("text after the end");
    }

    std::string error() const { return "at character " + std::to_string(pos_ + 1) + ": " + error_; }

  private:
    bool fail(const std::string& why) {
        // Only the first reason is kept, so a caller that fails in turn cannot replace the more
        // exact message from deeper down.
        if (error_.empty()) error_ = why;
        return false;
    }

    void blanks() {
        while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\n' || t_[pos_] == '\r' || t_[pos_] == '\t'))
            ++pos_;
    }

    // Skips blanks even when the character does not match; that is harmless between tokens, but
    // inside a string the characters must be read directly.
    bool take(char c) {
        blanks();
        if (pos_ < t_.size() && t_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool word(const char* w) {
        const std::string s = w;
        // compare() stops at the end of the text, so a word cut short there simply does not match.
        if (t_.compare(pos_, s.size(), s) != 0) return false;
        pos_ += s.size();
        return true;
    }

    // Steps: the opening quote; characters up to the closing one, escapes
    // decoded (\uXXXX below 0x80 only, which is all the importer writes).
    bool string(std::string& out) {
        if (!take('"')) return fail("expected a string");
        out.clear();
        while (pos_ < t_.size() && t_[pos_] != '"') {
            char c = t_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character ends the loop with pos_ at the end, and the check
            // below reports the missing closing quote.
            if (pos_ >= t_.size()) break;
            const char e = t_[pos_++];
            if (e == 'u') {
                if (pos_ + 4 > t_.size()) return fail("a short \\u escape");
                const long code = std::strtol(t_.substr(pos_, 4).c_str(), nullptr, 16);
                if (code <= 0 || code >= 0x80) return fail("a \\u escape beyond ASCII");
                out += static_cast<char>(code);
                pos_ += 4;
            } else {
                // The two strings run in parallel: 'n' is at index 5 of the first, and index 5 of
                // the second is the newline. A new escape must be added to both at the same place.
                const std::string from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
                const size_t k = from.find(e);
                if (k == std::string::npos) return fail("an unknown escape");
                out += to[k];
            }
        }
        if (pos_ >= t_.size()) return fail("a string without its closing quote");
        ++pos_;
        return true;
    }

    bool number(Value& v) {
        const char* start = t_.c_str() + pos_;
        char* end = nullptr;
        // strtod finds the end of the number itself; the terminating null of c_str() stops it at
        // the end of the text.
        v.number = std::strtod(start, &end);
        if (end == start) return fail("expected a value");
        pos_ += static_cast<size_t>(end - start);
        v.kind = Value::Number;
        return true;
    }

    bool list(Value& v, int depth) {
        v.kind = Value::Array;
        if (take(']')) return true;
        do {
            // The item is added first and then filled in place, which saves copying a subtree. The
            // reference stays valid because the nested call adds only to the item's own list.
            v.items.emplace_back();
            if (!value(v.items.back(), depth + 1)) return false;
        } while (take(','));
        return take(']') || fail("expected ',' or ']'");
    }

    bool object(Value& v, int depth) {
        v.kind = Value::Object;
        if (take('}')) return true;
        do {
            std::string key;
            if (!string(key)) return false;
            if (!take(':')) return fail("expected ':'");
            if (!value(v.members[key], depth + 1)) return false;
        } while (take(','));
        return take('}') || fail("expected ',' or '}'");
    }

    bool value(Value& v, int depth) {
        // The document is at depth 0 and each list or object adds one, so depth 16 is still read
        // and 17 refused. This bounds the recursion whatever the text holds.
        if (depth > MAX_DEPTH) return fail("nested too deeply");
        blanks();
        if (take('{')) return object(v, depth);
        if (take('[')) return list(v, depth);
        if (pos_ < t_.size() && t_[pos_] == '"') {
            v.kind = Value::String;
            return string(v.text);
        }
        for (const char* b : {"true", "false"})
            if (word(b)) {
                v.kind = Value::Boolean;
                // The word itself is the stored truth value; readSidecar() compares it with
                // "true".
                v.text = b;
                return true;
            }
        // The kind stays Null, so member() finds no match and a null counts as an absent field.
        if (word("null")) return true;
        return number(v);
    }

    // A reference, not a copy: the text must outlive the reader.
    const std::string& t_;
    size_t pos_ = 0;
    std::string error_;
};

// A member of the wrong kind is treated like a missing one. A value that is no object has no
// members, so every lookup in it gives null.
const Value* member(const Value& v, const std::string& key, Value::Kind kind) {
    auto it = v.members.find(key);
    return it != v.members.end() && it->second.kind == kind ? &it->second : nullptr;
}

bool text(const Value& v, const std::string& key, std::string& out) {
    const Value* m = member(v, key, Value::String);
    // Without a match `out` keeps what it had, which lets optional fields fall back on their
    // defaults.
    if (m) out = m->text;
    return m != nullptr;
}

}  // namespace

// Steps: the JSON document; every metabolite with its name, ids,
// compartment, size (and the rule of a varying one) and kind of value; every step with its name, origin and id.
bool readSidecar(const std::string& t, Sidecar& sidecar, std::string& error) {
    // Clears results of an earlier call. After a failure further down, the entries read before the
    // bad one are still in it.
    sidecar = Sidecar{};
    Value doc;
    Reader reader(t);
    if (!reader.document(doc)) {
        error = reader.error();
        return false;
    }
    const Value* metabolites = member(doc, "metabolites", Value::Array);
    const Value* steps = member(doc, "steps", Value::Array);
    if (!metabolites || !steps) {
        error = "no \"metabolites\" or \"steps\" list";
        return false;
    }
    for (const Value& m : metabolites->items) {
        SidecarMetabolite sm;
        std::string value;
        const Value* size = member(m, "size", Value::Number);
        // The negated comparison also catches a NaN, which a plain size <= 0 would let pass.
        if (!text(m, "name", sm.name) || !text(m, "sbml_id", sm.sbmlId) || !text(m, "compartment", sm.compartment) ||
            !text(m, "value", value) || !size || !(size->number > 0.0) || !std::isfinite(size->number)) {
            // Counted from 1: with two metabolites already stored, the message names metabolite 3.
            error = "metabolite " + std::to_string(sidecar.metabolites.size() + 1) + " lacks a field or its size";
            return false;
        }
        // Optional fields: the result is ignored and an absent one stays "".
        text(m, "sbml_name", sm.sbmlName);
        text(m, "size_rule", sm.sizeRule);
        sm.size = size->number;
        // member() comes first because at() throws when the key is missing.
        sm.sizeVaries = member(m, "size_varies", Value::Boolean) && m.members.at("size_varies").text == "true";
        sm.amount = value == "amount";
        sidecar.metabolites.push_back(sm);
    }
    for (const Value& s : steps->items) {
        SidecarStep ss;
        if (!text(s, "name", ss.name) || !text(s, "origin", ss.origin) || !text(s, "sbml_id", ss.sbmlId)) {
            error = "step " + std::to_string(sidecar.steps.size() + 1) + " lacks a field";
            return false;
        }
        if (const Value* derived = member(s, "derived", Value::Object))
            for (const auto& [name, v] : derived->members)
                if (v.kind == Value::Number) ss.derived[name] = v.number;
        const Value* factor = member(s, "factor", Value::Number);
        if (factor) {
            // The range is tested before the cast, so the value fits an int. A factor of 2.5
            // differs from its floor, 2, and is refused.
            if (!(factor->number >= 1.0 && factor->number <= 1e6) || factor->number != std::floor(factor->number)) {
                error = "step " + std::to_string(sidecar.steps.size() + 1) + " has a factor that is no whole number";
                return false;
            }
            ss.factor = static_cast<int>(factor->number);
        }
        sidecar.steps.push_back(ss);
    }
    return true;
}
