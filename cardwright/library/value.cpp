/*
 * Converts a stored variant to the type a caller asks for, and blanks passwords out of text that
 * may quote a connection string. The accessors test the alternatives held in v_ and fall back to
 * zero or an empty result instead of failing. Masking goes from maskLocation through maskPassword,
 * which collects the passwords of a location and replaces each one both as written and
 * percent-decoded.
 */
#include "library/backend.h"

#include <cstdlib>
#include <string>

namespace cw::library {

std::int64_t Value::asInt() const
{
    if (const auto* i = std::get_if<std::int64_t>(&v_))
        return *i;
    if (const auto* d = std::get_if<double>(&v_))
        return static_cast<std::int64_t>(*d);
    // Parsing stops at the first character that is not part of a number, so "12abc" gives 12 and
    // text without leading digits gives 0.
    if (const auto* s = std::get_if<std::string>(&v_))
        return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double Value::asReal() const
{
    if (const auto* d = std::get_if<double>(&v_))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v_))
        return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&v_))
        return std::strtod(s->c_str(), nullptr);
    return 0.0;
}

std::string Value::asText() const
{
    if (const auto* s = std::get_if<std::string>(&v_))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v_))
        return std::to_string(*i);
    // std::to_string prints six decimals, so 0.5 becomes "0.500000".
    if (const auto* d = std::get_if<double>(&v_))
        return std::to_string(*d);
    if (const auto* b = std::get_if<Blob>(&v_))
        return std::string(b->begin(), b->end());
    return {};
}

const Blob& Value::asBlob() const
{
    // Static because the function returns a reference, which must outlive the call when no blob is
    // held.
    static const Blob empty;
    const auto* b = std::get_if<Blob>(&v_);
    return b ? *b : empty;
}

namespace {

// The password of a connection string: between "user:" and "@" in the authority of a URL, or the value
// of a password= parameter.
std::vector<std::string> passwords(const std::string& location)
{
    std::vector<std::string> found;
    const std::size_t scheme = location.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        std::size_t end = location.find_first_of("/?#", start);
        if (end == std::string::npos)
            end = location.size();
        // The last '@' before the path, query or fragment ends the password, so one that itself
        // contains '@' is still taken whole.
        const std::size_t at = location.rfind('@', end);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = location.find(':', start);
            if (colon != std::string::npos && colon < at && at > colon + 1)
                found.push_back(location.substr(colon + 1, at - colon - 1));
        }
    }
    for (std::size_t p = location.find("password="); p != std::string::npos; p = location.find("password=", p + 1)) {
        const std::size_t start = p + 9;
        const std::size_t end = location.find_first_of("& ", start);
        const std::string value = location.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!value.empty())
            found.push_back(value);
    }
    return found;
}

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' with fewer than two characters after it is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return;
    // The search resumes after the inserted text; otherwise a password of "*" would keep matching
    // its own mask and the loop would not end.
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
}

} // namespace

std::string maskPassword(const std::string& text, const std::string& location)
{
    std::string out = text;
    for (const std::string& password : passwords(location)) {
        replaceAll(out, password, "***");
        // The text may quote the password decoded: p%40ss in the location also masks p@ss.
        replaceAll(out, percentDecoded(password), "***");
    }
    return out;
}

std::string maskLocation(const std::string& location) { return maskPassword(location, location); }

} // namespace cw::library
