#ifndef QN_MODEL_XMLSAFETEXT_H
#define QN_MODEL_XMLSAFETEXT_H

#include <string>

namespace QN {

// What a text becomes where it must go into XML (an XMP packet, a sidecar): XML 1.0 carries
// no control character but tab, line feed and carriage return, neither U+FFFE nor U+FFFF, and
// only UTF-8. Office programs write a vertical tab for a soft line break and a form feed for a
// page break: both become a line break; every other such character is dropped; bytes that are
// not UTF-8 become U+FFFD. The rest of the text stays as it is.
class XmlSafeText {
public:
    struct Mended {
        std::string text;
        // What was mended, for a report ("U+000B became a line break, U+0001 was dropped");
        // empty when the text could go as it was.
        std::string changes;
    };
    static Mended Mend(const std::string& text);
    // What keeps the text from going into XML as it is ("malformed UTF-8 at byte 4",
    // "character U+000B at byte 9"), for a refusal; empty when nothing does.
    static std::string Problem(const std::string& text);
};

} // namespace QN

#endif
