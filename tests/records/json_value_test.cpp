// The strict JSON reader behind snapshots and journal details: what it takes back as written, and
// where it says a hand-edited or cut document goes wrong.
#include <gtest/gtest.h>

#include <string>

#include "talvex/records/json_value.hpp"

namespace talvex::records {
namespace {

TEST(JsonValue, DocumentsReadBackAsWritten) {
    for (const std::string text : {R"({"a":1,"b":[true,false,null],"c":"x\"y\\z\n","d":-0.5e3,"e":{}})",
                                   R"([])", R"("\u00e9\ud83d\ude00")", R"({"z":1,"a":2})", "0", "-12.50"}) {
        const JsonParse p = parseJson(" \n" + text + "\t");
        ASSERT_TRUE(p.value) << text << ": " << p.error;
        const JsonParse again = parseJson(p.value->dump());
        ASSERT_TRUE(again.value) << p.value->dump();
        EXPECT_EQ(again.value->dump(), p.value->dump());
    }
    const JsonParse p = parseJson(R"({"z":1,"a":"2","n":12345678901,"f":1.25})");
    ASSERT_TRUE(p.value);
    EXPECT_EQ(p.value->members().front().first, "z");  // order kept
    EXPECT_EQ(p.value->find("n")->asInteger(), 12345678901LL);
    EXPECT_EQ(p.value->find("f")->asInteger(), std::nullopt);
    EXPECT_EQ(p.value->find("f")->asDouble(), 1.25);
    EXPECT_EQ(p.value->find("a")->asInteger(), std::nullopt);
    EXPECT_EQ(p.value->find("missing"), nullptr);
    EXPECT_EQ(parseJson(R"("\u00e9\ud83d\ude00")").value->text(), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonValue, BrokenDocumentsSayWhere) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1, column 1: unexpected end of the document"},
        {"{\"a\":1,}", "line 1, column 8: expected a member name in quotes"},
        {"[1,2,]", "line 1, column 6: expected a value"},
        {"{\"a\":1,\n \"a\":2}", "line 2, column 2: \"a\" given twice"},
        {"{\"a\" 1}", "line 1, column 6: expected ':'"},
        {"{\"a\":1", "line 1, column 7: expected ',' or '}'"},
        {"\"abc", "line 1, column 5: a text without its closing quote"},
        {"\"a\tb\"", "line 1, column 3: a control character inside a text"},
        {"\"\\x\"", "line 1, column 4: an unknown escape in a text"},
        {"\"\\ud800\"", "line 1, column 8: a \\u escape that is no character"},
        {"01", "line 1, column 2: text after the end of the document"},
        {"-", "line 1, column 2: expected a digit"},
        {"1.", "line 1, column 3: expected a digit after '.'"},
        {"1e", "line 1, column 3: expected a digit in the exponent"},
        {"{} {}", "line 1, column 4: text after the end of the document"},
        {"tru", "line 1, column 1: expected a value"},
        {std::string(70, '[') + std::string(70, ']'), "line 1, column 66: nested too deeply"},
    };
    for (const auto& c : cases) {
        const JsonParse p = parseJson(c.text);
        EXPECT_FALSE(p.value) << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace talvex::records
