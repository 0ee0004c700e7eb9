/*
 * Checks and repairs text bound for XML. Mend and Problem walk the bytes in the same way: Sequence
 * decodes one character, Allowed judges it, and the walk moves on by its length. Mend repairs and
 * notes what it meets, while Problem stops at the first obstacle, so a text that Mend leaves
 * unchanged has no Problem.
 */
#include "model/values/XmlSafeText.h"

#include <cstdio>
#include <vector>

namespace QN {

namespace {

// The length of the UTF-8 sequence at i and its code point, or 0 for bytes that are not one.
std::size_t Sequence(const std::string& text, std::size_t i, char32_t& code)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so none of
    // them counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and values beyond
    // Unicode.
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool Allowed(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code != 0xFFFE && code != 0xFFFF);
}

std::string CodeName(char32_t code)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

} // namespace

XmlSafeText::Mended XmlSafeText::Mend(const std::string& text)
{
    Mended result;
    std::vector<std::string> said; // each change once, in the order met
    auto say = [&](const std::string& change) {
        for (const std::string& s : said)
            if (s == change)
                return;
        said.push_back(change);
    };
    // Good bytes are copied in runs: flush copies from here up to a change, and each change then
    // moves this past the bytes it replaced.
    std::size_t from = 0; // the first byte not yet copied
    auto flush = [&](std::size_t to) { result.text.append(text, from, to - from); };
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = Sequence(text, i, code);
        if (length == 0) {
            flush(i);
            result.text += "\xEF\xBF\xBD";
            say("bytes that are not UTF-8 became U+FFFD");
            // Only one byte is passed over, so a cut-off E2 82 at the end gives two U+FFFD.
            from = ++i;
            continue;
        }
        if (!Allowed(code)) {
            flush(i);
            if (code == 0xB || code == 0xC) {
                result.text += '\n';
                say(CodeName(code) + " became a line break");
            } else {
                say(CodeName(code) + " was dropped");
            }
            i += length;
            from = i;
            continue;
        }
        i += length;
    }
    // Every flush in the loop goes with a say, so an empty list means nothing has been copied yet.
    if (said.empty()) {
        result.text = text;
        return result;
    }
    flush(text.size());
    for (const std::string& s : said)
        result.changes += (result.changes.empty() ? "" : ", ") + s;
    return result;
}

std::string XmlSafeText::Problem(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = Sequence(text, i, code);
        if (length == 0)
            return "malformed UTF-8 at byte " + std::to_string(i);
        if (!Allowed(code))
            return "character " + CodeName(code) + " at byte " + std::to_string(i);
        i += length;
    }
    return std::string();
}

} // namespace QN
