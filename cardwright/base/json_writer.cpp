/*
 * Builds a JSON document in one string, with first_ as the stack of open objects and arrays. Keys,
 * values and opening brackets pass through beforeValue, which adds the comma when the enclosing
 * level already holds something. A key sets afterKey_, so the value that follows joins it without
 * a comma. The caller keeps the order: a key before each value in an object, and an end for every
 * begin.
 */
#include "base/json_writer.h"

#include "base/bytes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace cw {

std::string jsonStringUtf8(std::string_view utf8)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += utf8[i];
        } else if (c < 0x20 || c == 0x7F || c1) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c1 ? static_cast<unsigned char>(utf8[++i]) : c);
            out += escaped;
        } else {
            out += utf8[i];
        }
    }
    return out + "\"";
}

std::string jsonString(std::string_view text)
{
    return jsonStringUtf8(cardTextUtf8(text));
}

void JsonWriter::beforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // An empty stack means a top-level value, which takes no comma.
    if (!first_.empty()) {
        if (!first_.back())
            out_ += ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    beforeValue();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    out_ += '}';
    // Uncovers the parent's flag, which the matching begin already cleared, so the next sibling
    // gets its comma.
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    beforeValue();
    out_ += jsonString(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::utf8(std::string_view text)
{
    beforeValue();
    out_ += jsonStringUtf8(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    beforeValue();
    out_ += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    beforeValue();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(long long number)
{
    beforeValue();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(unsigned long long number)
{
    beforeValue();
    out_ += std::to_string(number);
    return *this;
}

// Built from whole units so that no locale can turn the point into a comma.
JsonWriter& JsonWriter::decimal(double number, int decimals)
{
    // NaN and infinity have no JSON form. This comes before beforeValue because null calls it
    // itself, and a second call could add a stray comma.
    if (!std::isfinite(number))
        return null();
    beforeValue();
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long long scaled = std::llround(std::fabs(number) * static_cast<double>(scale));
    // Adding scale keeps leading zeros: 7.04 with two decimals gives 704, then 4 + 100 = 104, and
    // dropping the first digit leaves "04".
    std::string digits = std::to_string(scaled % scale + scale).substr(1);
    // A negative number that rounds to zero loses its sign, so -0.001 with two decimals is written
    // 0.00.
    if (number < 0 && scaled != 0)
        out_ += '-';
    out_ += std::to_string(scaled / scale);
    if (decimals > 0)
        out_ += "." + digits;
    return *this;
}

JsonWriter& JsonWriter::figure(const std::string& text)
{
    if (text.empty())
        return null();
    const std::size_t digits = text[0] == '-' ? 1 : 0;
    // Eighteen digits fit a signed 64-bit integer. JSON forbids leading zeros, so "007" stays a
    // string while "0" is a number, and a lone "-" is a string too.
    const bool whole = text.size() > digits && text.size() - digits <= 18 &&
                       text.find_first_not_of("0123456789", digits) == std::string::npos &&
                       (text[digits] != '0' || text.size() == digits + 1);
    if (!whole)
        return value(text);
    beforeValue();
    out_ += text;
    return *this;
}

JsonWriter& JsonWriter::null()
{
    beforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::value(const std::optional<std::string>& text)
{
    return text ? value(*text) : null();
}

} // namespace cw
