#include "media/text/kinsoku.h"

#include <bitset>
#include <memory>

#include "core/util/sjis.h"

namespace {

// A set of whole characters: one-byte characters by their byte, two-byte ones by lead x 256 +
// trail (always 0x8100 or above, so the two never meet).
class CharSet {
public:
    explicit CharSet(std::string_view members) : bits_(std::make_unique<std::bitset<65536>>()) {
        for (size_t i = 0; i < members.size();) {
            size_t len = SjisCharLen(members, i);
            bits_->set(Code(members.substr(i, len)));
            i += len;
        }
    }
    bool Has(std::string_view ch) const {
        if (ch.empty() || ch.size() > 2) return false;
        if (ch.size() != SjisCharLen(ch, 0)) return false;
        return bits_->test(Code(ch));
    }

private:
    static size_t Code(std::string_view ch) {
        size_t c = static_cast<unsigned char>(ch[0]);
        return ch.size() == 2 ? c * 256 + static_cast<unsigned char>(ch[1]) : c;
    }
    std::unique_ptr<std::bitset<65536>> bits_;
};

}  // namespace

bool IsNoLineStart(std::string_view ch) {
    static const CharSet set(
        "，）］｝、〕〉》」』】〟’”ゝゞーァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎ々－＝－～？！・：；／。"
        "．\n");
    return set.Has(ch);
}

bool IsNoLineEnd(std::string_view ch) {
    static const CharSet set("([｛〔〈《「『【〝‘“");
    return set.Has(ch);
}

bool IsPauseChar(std::string_view ch) {
    static const CharSet set("、”？！・：；／。．");
    return set.Has(ch);
}

bool IsIndentChar(std::string_view ch) {
    static const CharSet set("「（【『");
    return set.Has(ch);
}

bool IsProgressiveNoLineStart(std::string_view ch) {
    // Two one-byte "?" members stand among the full-width ones.
    static const CharSet set(
        "，）］｝、〕〉》」』】?〟’”ゝゞーァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎ々－＝－?"
        "～？！・：；／。．");
    return set.Has(ch);
}

bool IsProgressivePauseChar(std::string_view ch) {
    static const CharSet set("、。…！？");
    return set.Has(ch);
}
