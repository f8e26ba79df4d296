// The JSON writer: separators in nested documents, escapes and numbers.
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace cw {
namespace {

TEST(JsonWriter, NestsObjectsAndArraysWithCommasOnlyBetweenItems)
{
    JsonWriter json;
    json.beginObject().key("a").beginArray().endArray().key("b").beginArray().value(1).value(-2);
    json.beginObject().key("c").null().key("d").value(true).endObject().beginArray().endArray().endArray();
    json.key("e").beginObject().endObject().key("f").value(std::optional<std::string>()).endObject();
    EXPECT_EQ(json.text(), R"({"a":[],"b":[1,-2,{"c":null,"d":true},[]],"e":{},"f":null})");
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlsAndDecodesHighBytes)
{
    EXPECT_EQ(jsonString("say \"hi\" \\ now"), R"("say \"hi\" \\ now")");
    EXPECT_EQ(jsonString(std::string("a\nb\tc\x01", 6)), R"("a\u000ab\u0009c\u0001")");
    EXPECT_EQ(jsonString("caf\xE9\x7F\x85"), "\"caf\xC3\xA9\\u007f\\u0085\"");
    EXPECT_EQ(jsonString(std::string("\0x", 2)), R"("\u0000x")");
}

// Text that is already UTF-8 (names from the record library, paths) is written as it is, not read again
// as single-byte text.
TEST(JsonWriter, Utf8TextIsNotEncodedTwice)
{
    JsonWriter json;
    json.beginArray().utf8("Caf\xC3\xA9 \xC2\x85").value("Caf\xE9").endArray();
    EXPECT_EQ(json.text(), "[\"Caf\xC3\xA9 \\u0085\",\"Caf\xC3\xA9\"]");
}

TEST(JsonWriter, DecimalsKeepAPointWhateverTheLocale)
{
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a comma locale where one is installed
    const std::pair<double, std::string> cases[] = {{1.0, "1.00"}, {0.5, "0.50"},   {1.07, "1.07"},
                                                    {-1.25, "-1.25"}, {12.999, "13.00"}, {-0.001, "0.00"}};
    for (const auto& [number, text] : cases) {
        JsonWriter json;
        json.decimal(number, 2);
        EXPECT_EQ(json.text(), text) << number;
    }
    JsonWriter whole;
    whole.beginArray().decimal(3.4, 0).decimal(std::nan(""), 2).endArray();
    EXPECT_EQ(whole.text(), "[3,null]");
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
} // namespace cw
