/*
 * A recursive-descent parser that walks the text once with a single cursor shared by its methods.
 * value picks the branch from the next character and hands objects and arrays to container, which
 * calls value again one level deeper for each element. A false from value, string or container
 * goes straight up without moving the cursor back, so a failed parse can leave a partly filled
 * result.
 */
#include "import/json.h"

#include <cstdlib>

namespace {

class Reader {
  public:
    explicit Reader(const std::string& t) : t_(t) {}

    bool document(JsonValue& v) {
        if (!value(v, 0)) return false;
        blanks();
        return i_ == t_.size();
    }

  private:
    void blanks() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
    }
    // Moves the cursor only on a match, so value can try one word after another from the same
    // place.
    bool literal(const char* word) {
        const std::string w = word;
        if (t_.compare(i_, w.size(), w) != 0) return false;
        i_ += w.size();
        return true;
    }
    // Expects the cursor on the opening quote and appends to out, so out must start empty.
    bool string(std::string& out) {
        if (t_[i_] != '"') return false;
        for (++i_; i_ < t_.size(); ++i_) {
            char c = t_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++i_ == t_.size()) return false;
            c = t_[i_];
            if (c == 'u') {
                if (i_ + 4 >= t_.size()) return false;
                const unsigned long code = std::strtoul(t_.substr(i_ + 1, 4).c_str(), nullptr, 16);
                if (code >= 0x80) return false;  // the sidecar escapes control characters only
                out += static_cast<char>(code);
                i_ += 4;
            } else {
                // The two strings pair up by position: n is at index 5 of from, and index 5 of to
                // is a newline.
                const std::string from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
                const size_t k = from.find(c);
                if (k == std::string::npos) return false;
                out += to[k];
            }
        }
        return false;
    }
    bool value(JsonValue& v, int depth) {
        blanks();
        // The outermost value has depth 0 and one at depth 65 is refused, which bounds the
        // recursion.
        if (i_ == t_.size() || depth > 64) return false;
        const char c = t_[i_];
        if (c == '{' || c == '[') return container(v, c == '{', depth);
        if (c == '"') {
            v.kind = JsonValue::String;
            return string(v.text);
        }
        if (literal("true") || literal("false")) {
            v.kind = JsonValue::Bool;
            // literal has already moved past the word, so its second last letter decides: u in
            // true, s in false.
            v.boolean = t_[i_ - 1] == 'e' && t_[i_ - 2] == 'u';
            return true;
        }
        if (literal("null")) return true;
        const char* start = t_.c_str() + i_;
        char* end = nullptr;
        v.number = std::strtod(start, &end);
        if (end == start) return false;
        v.kind = JsonValue::Number;
        i_ += static_cast<size_t>(end - start);
        return true;
    }
    bool container(JsonValue& v, bool object, int depth) {
        v.kind = object ? JsonValue::Object : JsonValue::Array;
        ++i_;
        blanks();
        if (i_ < t_.size() && t_[i_] == (object ? '}' : ']')) {
            ++i_;
            return true;
        }
        for (;;) {
            // Each round needs a fresh item, because string appends to its text and null leaves
            // the kind untouched.
            JsonValue item;
            std::string key;
            if (object) {
                blanks();
                if (i_ == t_.size() || !string(key)) return false;
                blanks();
                if (i_ == t_.size() || t_[i_++] != ':') return false;
            }
            if (!value(item, depth + 1)) return false;
            if (object)
                v.members.push_back({key, item});
            else
                v.items.push_back(item);
            blanks();
            if (i_ == t_.size()) return false;
            const char c = t_[i_++];
            if (c == (object ? '}' : ']')) return true;
            if (c != ',') return false;
        }
    }

    const std::string& t_;
    size_t i_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    // Static, so the returned reference outlives the call and lookups through a missing key can be
    // chained. With duplicate keys the first member wins.
    static const JsonValue none;
    for (const auto& [k, v] : members)
        if (k == key) return v;
    return none;
}

bool parseJson(const std::string& text, JsonValue& value) {
    value = JsonValue{};
    return Reader(text).document(value);
}
