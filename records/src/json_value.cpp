#include "talvex/records/json_value.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "talvex/json.hpp"

namespace talvex::records {

JsonValue JsonValue::boolean(bool b) {
    JsonValue v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}

JsonValue JsonValue::number(std::string text) {
    JsonValue v;
    v.kind_ = Kind::Number;
    v.text_ = std::move(text);
    return v;
}

JsonValue JsonValue::string(std::string text) {
    JsonValue v;
    v.kind_ = Kind::String;
    v.text_ = std::move(text);
    return v;
}

JsonValue JsonValue::array() {
    JsonValue v;
    v.kind_ = Kind::Array;
    return v;
}

JsonValue JsonValue::object() {
    JsonValue v;
    v.kind_ = Kind::Object;
    return v;
}

std::optional<double> JsonValue::asDouble() const {
    if (kind_ != Kind::Number) return std::nullopt;
    errno = 0;
    const double d = std::strtod(text_.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<long long> JsonValue::asInteger() const {
    if (kind_ != Kind::Number || text_.find_first_of(".eE") != std::string::npos) return std::nullopt;
    errno = 0;
    const long long n = std::strtoll(text_.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return n;
}

const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& [name, value] : members_)
        if (name == key) return &value;
    return nullptr;
}

bool JsonValue::add(std::string key, JsonValue v) {
    if (find(key)) return false;
    members_.emplace_back(std::move(key), std::move(v));
    return true;
}

std::string JsonValue::dump() const {
    switch (kind_) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return bool_ ? "true" : "false";
        case Kind::Number:
            return text_;
        case Kind::String:
            return json::quote(text_);
        case Kind::Array: {
            std::string out = "[";
            for (std::size_t i = 0; i < items_.size(); ++i) out += (i ? "," : "") + items_[i].dump();
            return out + "]";
        }
        case Kind::Object: {
            std::string out = "{";
            for (std::size_t i = 0; i < members_.size(); ++i)
                out += (i ? "," : "") + json::quote(members_[i].first) + ":" + members_[i].second.dump();
            return out + "}";
        }
    }
    return "null";
}

namespace {

constexpr int kMaxDepth = 64;

class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    JsonParse run() {
        JsonParse out;
        blanks();
        auto v = value(0);
        if (v) {
            blanks();
            if (at_ != s_.size()) {
                fail("text after the end of the document");
                v.reset();
            }
        }
        out.value = std::move(v);
        out.error = error_;
        return out;
    }

  private:
    void fail(const std::string& what) {
        if (!error_.empty()) return;
        int line = 1, column = 1;
        for (std::size_t i = 0; i < at_ && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    }
    void blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    bool literal(std::string_view word) {
        if (s_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    std::optional<JsonValue> value(int depth) {
        if (depth > kMaxDepth) {
            fail("nested too deeply");
            return std::nullopt;
        }
        if (at_ >= s_.size()) {
            fail("unexpected end of the document");
            return std::nullopt;
        }
        const char c = s_[at_];
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') {
            auto text = string();
            if (!text) return std::nullopt;
            return JsonValue::string(std::move(*text));
        }
        if (literal("true")) return JsonValue::boolean(true);
        if (literal("false")) return JsonValue::boolean(false);
        if (literal("null")) return JsonValue();
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        fail("expected a value");
        return std::nullopt;
    }

    std::optional<JsonValue> number() {
        const std::size_t start = at_;
        const auto digits = [this] {
            const std::size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
            return at_ > from;
        };
        if (s_[at_] == '-') ++at_;
        if (at_ < s_.size() && s_[at_] == '0') {
            ++at_;
        } else if (!digits()) {
            fail("expected a digit");
            return std::nullopt;
        }
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (!digits()) {
                fail("expected a digit after '.'");
                return std::nullopt;
            }
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
            if (!digits()) {
                fail("expected a digit in the exponent");
                return std::nullopt;
            }
        }
        return JsonValue::number(std::string(s_.substr(start, at_ - start)));
    }

    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::optional<unsigned> hex4() {
        if (at_ + 4 > s_.size()) return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[at_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }

    std::optional<std::string> string() {
        ++at_;  // the opening quote
        std::string out;
        while (true) {
            if (at_ >= s_.size()) {
                fail("a text without its closing quote");
                return std::nullopt;
            }
            const auto c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') {
                ++at_;
                return out;
            }
            if (c < 0x20) {
                fail("a control character inside a text");
                return std::nullopt;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++at_;
                continue;
            }
            ++at_;
            if (at_ >= s_.size()) break;
            const char e = s_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    auto cp = hex4();
                    if (cp && *cp >= 0xD800 && *cp < 0xDC00) {
                        // A surrogate pair spells one code point above U+FFFF.
                        std::optional<unsigned> low;
                        if (literal("\\u")) low = hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF)
                            cp.reset();
                        else
                            cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                    } else if (cp && *cp >= 0xDC00 && *cp <= 0xDFFF) {
                        cp.reset();
                    }
                    if (!cp) {
                        fail("a \\u escape that is no character");
                        return std::nullopt;
                    }
                    appendUtf8(out, *cp);
                    break;
                }
                default:
                    fail("an unknown escape in a text");
                    return std::nullopt;
            }
        }
        fail("a text without its closing quote");
        return std::nullopt;
    }

    std::optional<JsonValue> array(int depth) {
        ++at_;
        JsonValue out = JsonValue::array();
        blanks();
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return out;
        }
        while (true) {
            blanks();
            auto item = value(depth + 1);
            if (!item) return std::nullopt;
            out.push(std::move(*item));
            blanks();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
                return out;
            }
            fail("expected ',' or ']'");
            return std::nullopt;
        }
    }

    std::optional<JsonValue> object(int depth) {
        ++at_;
        JsonValue out = JsonValue::object();
        blanks();
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return out;
        }
        while (true) {
            blanks();
            if (at_ >= s_.size() || s_[at_] != '"') {
                fail("expected a member name in quotes");
                return std::nullopt;
            }
            const std::size_t nameAt = at_;
            auto name = string();
            if (!name) return std::nullopt;
            blanks();
            if (at_ >= s_.size() || s_[at_] != ':') {
                fail("expected ':'");
                return std::nullopt;
            }
            ++at_;
            blanks();
            auto member = value(depth + 1);
            if (!member) return std::nullopt;
            if (!out.add(*name, std::move(*member))) {
                at_ = nameAt;
                fail("\"" + *name + "\" given twice");
                return std::nullopt;
            }
            blanks();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
                return out;
            }
            fail("expected ',' or '}'");
            return std::nullopt;
        }
    }

    std::string_view s_;
    std::size_t at_ = 0;
    std::string error_;
};

}  // namespace

JsonParse parseJson(std::string_view text) {
    return Parser(text).run();
}

}  // namespace talvex::records
