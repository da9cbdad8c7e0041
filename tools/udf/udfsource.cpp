// Reads the compiler's source form:
//
//   # comment (anywhere: "#" to the end of the line)
//   name: <function name, up to 63 characters>
//   substrates: <symbols>          separated by blanks or commas
//   products: <symbols>
//   modifiers: <symbols>
//   constants: <symbols>
//   rate: <expression>
//
// Each key at most once, in any order; name and rate are required. A line
// that starts with a blank or tab continues the key line before it.

#include <array>
#include <cctype>

#include "tools/udf/udfsyntax.h"

namespace {

enum Key { KeyName, KeySubstrates, KeyProducts, KeyModifiers, KeyConstants, KeyRate, NKEYS };
const std::array<const char*, NKEYS> KEY_NAMES = {"name", "substrates", "products", "modifiers", "constants", "rate"};

struct KeyValue {
    bool given = false;
    int line = 0;      // line of the key
    SourceChar after;  // position just after the ':' (for an empty value)
    SourceText text;   // the value; continuation lines joined by a blank
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts text into lines (LF or CR LF), drops comments.
std::vector<std::string> sourceLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void append(SourceText& out, const std::string& line, size_t from, int lineno) {
    for (size_t i = from; i < line.size(); ++i) out.push_back(SourceChar{line[i], lineno, static_cast<int>(i) + 1});
}

// Reads one key line "<key>: <value>" into values. Steps: the key word,
// known and not given before; the colon; the rest is the value.
bool readKeyLine(const std::string& line, int lineno, std::array<KeyValue, NKEYS>& values, int& current,
                 UdfError& err) {
    size_t i = 0;
    while (i < line.size() && line[i] != ':' && !isBlank(line[i])) ++i;
    const std::string word = line.substr(0, i);
    int key = 0;
    while (key < NKEYS && word != KEY_NAMES[key]) ++key;
    if (key == NKEYS)
        return udfFail(
            err, lineno, 1,
            "unknown key '" + word + "' (expected name, substrates, products, modifiers, constants or rate, then ':')");
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size() || line[i] != ':')
        return udfFail(err, lineno, static_cast<int>(i) + 1, "expected ':' after '" + word + "'");
    KeyValue& v = values[key];
    if (v.given)
        return udfFail(err, lineno, 1,
                       "'" + word + ":' is given a second time (first on line " + std::to_string(v.line) + ")");
    v.given = true;
    v.line = lineno;
    v.after = SourceChar{' ', lineno, static_cast<int>(i) + 2};
    append(v.text, line, i + 1, lineno);
    current = key;
    return true;
}

// The value as one string without its surrounding blanks.
std::string trimmed(const SourceText& text, size_t& first) {
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b].c)) ++b;
    while (e > b && isBlank(text[e - 1].c)) --e;
    first = b;
    std::string s;
    for (size_t i = b; i < e; ++i) s += text[i].c;
    return s;
}

// A declared symbol and where it stands.
struct Declaration {
    std::string name;
    SourceChar at;
};

// Splits a symbol list at blanks and commas; checks each name and that it
// was not declared before (declared collects the names of every list).
bool readSymbolList(const KeyValue& v, std::vector<std::string>& out, std::vector<Declaration>& declared,
                    UdfError& err) {
    const SourceText& t = v.text;
    size_t i = 0;
    while (i < t.size()) {
        if (isBlank(t[i].c) || t[i].c == ',') {
            ++i;
            continue;
        }
        const SourceChar at = t[i];
        std::string name;
        while (i < t.size() && !isBlank(t[i].c) && t[i].c != ',') name += t[i++].c;
        bool identifier = std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_';
        for (char c : name) identifier = identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!identifier)
            return udfFail(
                err, at.line, at.column,
                "expected a symbol name (a letter or '_', then letters, digits or '_'), found '" + name + "'");
        if (isUdfFunctionName(name))
            return udfFail(err, at.line, at.column, "'" + name + "' is a function name and cannot name a symbol");
        if (!checkUdfSymbolName(name, at.line, at.column, err)) return false;
        for (const Declaration& d : declared)
            if (d.name == name)
                return udfFail(err, at.line, at.column,
                               "symbol '" + name + "' is declared twice (first at line " + std::to_string(d.at.line) +
                                   ", column " + std::to_string(d.at.column) + ")");
        declared.push_back(Declaration{name, at});
        out.push_back(name);
    }
    return true;
}

}  // namespace

// Steps: cut into lines; read key lines and continuation lines; check that
// name and rate are there; read the name, the four symbol lists and the rate.
bool parseUdfSource(const std::string& text, UdfDefinition& definition, UdfError& err) {
    definition = UdfDefinition();
    std::array<KeyValue, NKEYS> values;
    int current = -1;
    const std::vector<std::string> lines = sourceLines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const int lineno = static_cast<int>(n) + 1;
        size_t first = 0;
        while (first < line.size() && isBlank(line[first])) ++first;
        if (first == line.size()) continue;
        if (first == 0) {
            if (!readKeyLine(line, lineno, values, current, err)) return false;
            continue;
        }
        if (current < 0)
            return udfFail(err, lineno, static_cast<int>(first) + 1,
                           "a line that starts with a blank continues a key line, but no key line comes before it");
        if (current == KeyName)
            return udfFail(err, lineno, static_cast<int>(first) + 1, "the name must stand on the 'name:' line");
        KeyValue& v = values[current];
        v.text.push_back(SourceChar{' ', lineno, 1});
        append(v.text, line, 0, lineno);
    }
    if (!values[KeyName].given) return udfFail(err, 0, 0, "missing 'name:' line");
    if (!values[KeyRate].given) return udfFail(err, 0, 0, "missing 'rate:' line");

    size_t first = 0;
    const KeyValue& name = values[KeyName];
    definition.name = trimmed(name.text, first);
    const SourceChar at = first < name.text.size() ? name.text[first] : name.after;
    if (!checkUdfName(definition.name, at.line, at.column, err)) return false;

    std::vector<Declaration> declared;
    if (!readSymbolList(values[KeySubstrates], definition.substrates, declared, err) ||
        !readSymbolList(values[KeyProducts], definition.products, declared, err) ||
        !readSymbolList(values[KeyModifiers], definition.modifiers, declared, err) ||
        !readSymbolList(values[KeyConstants], definition.constants, declared, err))
        return false;

    const KeyValue& rate = values[KeyRate];
    SourceChar end = rate.after;
    if (!rate.text.empty()) {
        end = rate.text.back();
        ++end.column;
    }
    return parseRateExpression(rate.text, end, definition.rate, err);
}
