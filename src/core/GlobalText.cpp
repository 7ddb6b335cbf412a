// Number formatting, e-mail check and Base64 of Global.
#include <openssl/evp.h>

#include <cmath>
#include <cstdio>

#include "core/Global.h"

namespace {

// Inserts ',' every three digits into a run of decimal digits.
std::string groupDigits(const std::string& digits) {
    // A comma goes in wherever the digits still to come are a multiple of three. "1234567" gets
    // one before index 1 (6 left) and index 4 (3 left); i > 0 stops "123" from starting with a
    // comma.
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string Global::formatN0(std::int64_t value) {
    const bool neg = value < 0;
    // Negates in unsigned arithmetic, because INT64_MIN has no positive counterpart in int64_t.
    const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return (neg ? "-" : "") + groupDigits(std::to_string(mag));
}

std::string Global::formatN2(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    const bool neg = std::signbit(value);
    // Rounding to whole cents before the split lets a carry reach the integer part: 999.996
    // becomes 100000 cents and prints as "1,000.00", not 999 with a fraction of 100.
    const double cents = std::round(std::fabs(value) * 100.0);  // half away from zero
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", std::floor(cents / 100.0));
    const int frac = static_cast<int>(std::fmod(cents, 100.0));
    char fracBuf[8];
    std::snprintf(fracBuf, sizeof fracBuf, ".%02d", frac);
    // Keeps a value that rounds to nothing from printing a minus sign: -0.001 gives "0.00".
    const bool zero = cents == 0.0;
    return (neg && !zero ? "-" : "") + groupDigits(buf) + fracBuf;
}

std::string Global::ConvertDisplayNumber(std::int64_t n) {
    // Magnitude without overflow at INT64_MIN.
    const std::uint64_t mag = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    if (mag < 1000) return formatN0(static_cast<std::int64_t>(mag));

    // The cut to two decimals is done in single precision, as the labels always were.
    const float f = static_cast<float>(mag);
    double a;
    char suffix;
    if (f < 1000000.0f) {
        // Dividing by 10 and flooring leaves hundredths of a thousand: 1234 gives 123, then 1.23.
        // The M and B branches do the same with larger divisors.
        a = static_cast<double>(std::floor(f / 10.0f)) / 100.0;
        suffix = 'K';
    } else if (f < 1000000000.0f) {
        a = static_cast<double>(std::floor(f / 10000.0f)) / 100.0;
        suffix = 'M';
    } else {
        a = static_cast<double>(std::floor(f / 10000000.0f)) / 100.0;
        suffix = 'B';
    }
    // The text is cut to four characters before the suffix. 12345 goes "12.34", "12.3", "12.3K";
    // 123456 goes "123.45", "123.", "123.K" and loses the stranded dot to give "123K". Removing
    // ".00" first turns 1000 into "1K".
    std::string text = formatN2(std::round(a * 100.0) / 100.0);
    for (std::size_t pos; (pos = text.find(".00")) != std::string::npos;) text.erase(pos, 3);
    if (text.size() > 4) text.resize(4);
    text += suffix;
    if (text.size() >= 2 && text[text.size() - 2] == '.') text.erase(text.size() - 2, 1);
    return text;
}

// Makes a single pass over the pattern. Argument text goes straight to the output and is not
// scanned again, so braces inside an argument stay as they are.
std::string Global::formatText(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Must come before the placeholder handling, so that "{{0}}" gives "{0}" instead of an
        // argument.
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        const std::size_t close = pattern.find('}', i);
        // An opening brace that is never closed copies the rest of the pattern unchanged.
        if (close == std::string_view::npos) {
            out.append(pattern.substr(i));
            break;
        }
        const std::string_view inside = pattern.substr(i + 1, close - i - 1);
        const std::string_view indexText = inside.substr(0, inside.find(':'));
        // "0:N0" splits into index "0" and format "N0"; without a colon the index text takes
        // everything and the format is empty.
        const std::string_view fmt = inside.size() > indexText.size() ? inside.substr(indexText.size() + 1) : "";
        std::size_t index = 0;
        // Three digits at most, so the index stays small. For other text the loop leaves a
        // meaningless index, which is why valid is tested first below.
        bool valid = !indexText.empty() && indexText.size() < 4;
        for (char d : indexText) {
            if (d < '0' || d > '9') valid = false;
            index = index * 10 + static_cast<std::size_t>(d - '0');
        }
        if (!valid || index >= args.size()) {
            out.append(pattern.substr(i, close - i + 1));
        } else {
            const FormatArg& a = *(args.begin() + index);
            // Any format other than "N0", or "N0" on a text argument, falls back to the plain
            // text.
            out += (a.isNumber && fmt == "N0") ? formatN0(a.number) : a.text;
        }
        i = close;
    }
    return out;
}

namespace {

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The characters a local-part atom may hold (everything the address pattern allows except the dot).
bool isAtomChar(char c) {
    return isAlnum(c) || std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

}  // namespace

bool Global::IsValidEmail(std::string_view text) {
    // The address pattern is unanchored, so a match exists exactly when some '@' has an atom character
    // right before it and, right after it, a label (alphanumeric at both ends, hyphens inside), a dot
    // and one more alphanumeric. Checking that directly is linear, where a backtracking matcher was
    // quadratic on long inputs. No real address is anywhere near the cap.
    if (text.size() > 1024) return false;
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        if (at == 0 || !isAtomChar(text[at - 1])) continue;
        std::size_t end = at + 1;
        while (end < text.size() && (isAlnum(text[end]) || text[end] == '-')) ++end;
        if (end == at + 1 || !isAlnum(text[at + 1]) || !isAlnum(text[end - 1])) continue;
        if (end + 1 < text.size() && text[end] == '.' && isAlnum(text[end + 1])) return true;
    }
    return false;
}

std::string Global::Base64Encode(std::string_view text) {
    // Four characters for each started group of three bytes: 5 bytes need 8. EVP_EncodeBlock also
    // writes a closing NUL, which lands on the string's own terminator and is not in the returned
    // count.
    std::string out(4 * ((text.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> Global::Base64Decode(std::string_view text) {
    // The size limit keeps the length within the int that OpenSSL takes.
    if (text.size() % 4 != 0 || text.size() > 0x7FFFFFF0u) return std::nullopt;
    if (text.empty()) return std::string();
    std::string out(3 * (text.size() / 4), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts '=' padding as zero bytes.
    std::size_t pad = 0;
    if (text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    // "QQ==" decodes to n = 3 with pad = 2, leaving the single byte "A".
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}
