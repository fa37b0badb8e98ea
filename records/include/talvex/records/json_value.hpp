// A small, strict JSON reader for the documents Talvex writes and reads back (journal details,
// snapshots): RFC 8259 only, no comments or trailing commas, objects keep their keys in order and
// refuse a key given twice. Numbers keep their text, so a value is compared as it was written.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvex::records {

class JsonValue {
  public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue boolean(bool b);
    static JsonValue number(std::string text);
    static JsonValue string(std::string text);
    static JsonValue array();
    static JsonValue object();

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    bool asBool() const { return bool_; }
    // The number's text as written ("1.50", "-3e2") or the string's UTF-8 text.
    const std::string& text() const { return text_; }
    // The number as a double; nullopt for other kinds.
    std::optional<double> asDouble() const;
    // A whole number in range; nullopt for other kinds, fractions and out-of-range values.
    std::optional<long long> asInteger() const;

    const std::vector<JsonValue>& items() const { return items_; }
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }
    // The member named key, or null when there is none (or this is not an object).
    const JsonValue* find(std::string_view key) const;

    void push(JsonValue v) { items_.push_back(std::move(v)); }
    // False when key is already there.
    bool add(std::string key, JsonValue v);

    // Compact JSON text (strings quoted and escaped; numbers as their text).
    std::string dump() const;

  private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    std::string text_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

struct JsonParse {
    std::optional<JsonValue> value;
    std::string error;  // "line 3, column 7: expected ':'"
};

// The whole text must be one value (blanks around it allowed). Nesting deeper than 64 is refused.
JsonParse parseJson(std::string_view text);

}  // namespace talvex::records
