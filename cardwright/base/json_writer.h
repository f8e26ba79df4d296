// The one JSON writer: documents written compactly, keys in the order given (cardwright-cli's --json
// documents, the statistics dump). Every string follows one rule: the document is UTF-8, the characters
// of a text are written as they are, and control characters (U+0000..U+001F, U+007F..U+009F) as \u00XX
// escapes, so no control character reaches a terminal or a file whatever a card holds. A text is
// single-byte text (a card's ISO 8859-1 bytes) unless the call says UTF-8.
//
//   JsonWriter json;
//   json.beginObject().key("records").value(40).key("types").beginArray().value("X").endArray().endObject();
//   printJson(json);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// The version of the documents' layout, the "schema" member of each: 2 since numbers are JSON numbers and
// absent values null.
inline constexpr int kJsonSchema = 2;

class JsonWriter {
public:
    // Opens the document's object with its "schema" member.
    JsonWriter& beginDocument() { return beginObject().key("schema").value(kJsonSchema); }
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    // A string of UTF-8 text (names already decoded from their code page).
    JsonWriter& utf8(std::string_view text);
    JsonWriter& value(bool flag);
    JsonWriter& value(int number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(unsigned number) { return value(static_cast<unsigned long long>(number)); }
    JsonWriter& value(long number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(unsigned long number) { return value(static_cast<unsigned long long>(number)); }
    JsonWriter& value(long long number);
    JsonWriter& value(unsigned long long number);
    // A number with a fixed count of decimals, written with a point whatever the locale.
    JsonWriter& decimal(double number, int decimals);
    JsonWriter& null();
    // A string, or null when there is none.
    JsonWriter& value(const std::optional<std::string>& text);
    // A count as a report shows it: a whole decimal number as a JSON number, an empty text as null,
    // anything else (which a count should not be) as a string.
    JsonWriter& figure(const std::string& text);

    const std::string& text() const { return out_; }

private:
    void beforeValue();

    std::string out_;
    std::vector<bool> first_; // one entry per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

// The JSON string literal of single-byte text, quotes included.
std::string jsonString(std::string_view text);
// The same for UTF-8 text (names already decoded from their code page).
std::string jsonStringUtf8(std::string_view utf8);

} // namespace cw
