#pragma once
// A small JSON reader for the tests: enough to read the importer's sidecar.

#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in order

    // The member `key` of an object, or a Null value.
    const JsonValue& operator[](const std::string& key) const;
};

// Reads the whole text as one value; false on any syntax error or trailing text.
bool parseJson(const std::string& text, JsonValue& value);
