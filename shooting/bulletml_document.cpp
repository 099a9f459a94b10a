#include "shooting/bulletml_document.h"

#include <bulletml/bulletmlerror.h>
#include <tinyxml.h>

#include <set>
#include <string_view>
#include <vector>

#include "core/util/xml_guard.h"

namespace {

// Documents larger than this are refused unread.
constexpr size_t kMaxDocumentSize = size_t(4) << 20;

// The elements whose text is a formula the library evaluates while running.
bool TakesValue(std::string_view name) {
    for (std::string_view n : {"times", "direction", "speed", "wait", "term", "param", "horizontal", "vertical"})
        if (name == n) return true;
    return false;
}

// A checker of the formula grammar (numbers, $rand, $rank, $1.., + - * / %, unary minus,
// parentheses). The library's own formula reader keeps broken objects for text outside it, so
// such text is refused before it gets there.
class FormulaCheck {
public:
    explicit FormulaCheck(std::string_view text) : s_(text) {}
    bool Valid() {
        if (!Expression(0)) return false;
        Space();
        return at_ == s_.size();
    }

private:
    static constexpr int kMaxNesting = 64;
    void Space() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
    }
    bool Peek(char c) {
        Space();
        return at_ < s_.size() && s_[at_] == c;
    }
    bool Expression(int depth) {
        if (!Term(depth)) return false;
        while (Peek('+') || Peek('-')) {
            ++at_;
            if (!Term(depth)) return false;
        }
        return true;
    }
    bool Term(int depth) {
        if (!Factor(depth)) return false;
        while (Peek('*') || Peek('/') || Peek('%')) {
            ++at_;
            if (!Factor(depth)) return false;
        }
        return true;
    }
    bool Factor(int depth) {
        if (depth > kMaxNesting) return false;
        if (Peek('-')) {
            ++at_;
            return Factor(depth + 1);
        }
        if (Peek('(')) {
            ++at_;
            if (!Expression(depth + 1) || !Peek(')')) return false;
            ++at_;
            return true;
        }
        if (Peek('$')) {
            ++at_;
            if (s_.substr(at_, 4) == "rand" || s_.substr(at_, 4) == "rank") {
                at_ += 4;
                return true;
            }
            return Digits() > 0;
        }
        const size_t whole = Digits();
        size_t fraction = 0;
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            fraction = Digits();
        }
        return whole + fraction > 0;
    }
    size_t Digits() {
        const size_t start = at_;
        while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
        return at_ - start;
    }
    std::string_view s_;
    size_t at_ = 0;
};

}  // namespace

CBulletDocument::~CBulletDocument() = default;

// Every element that takes a value has a well-formed formula as its first text; text in other
// elements is not read.
bool CBulletDocument::CheckValues(const TiXmlElement& element, std::string* why) {
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (TakesValue(e->Value())) {
            const TiXmlText* text = nullptr;
            for (const TiXmlNode* n = e->FirstChild(); n && !text; n = n->NextSibling()) text = n->ToText();
            if (!text || !FormulaCheck(text->Value()).Valid()) {
                *why = std::string("<") + e->Value() + "> needs a formula" + (text ? std::string(": ") + text->Value() : "");
                return false;
            }
        }
        if (!CheckValues(*e, why)) return false;
    }
    return true;
}

std::unique_ptr<CBulletDocument> CBulletDocument::Parse(const char* data, size_t size, const std::string& name,
                                                        std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<CBulletDocument> {
        if (error) *error = why;
        return nullptr;
    };
    if (!data || size == 0) return fail("empty document");
    if (size > kMaxDocumentSize) return fail("document too large");
    const std::string text(data, size);  // the reader needs a terminating zero
    if (!XmlNestingWithin(text)) return fail("elements nested too deeply");
    TiXmlDocument xml;
    xml.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (xml.Error()) {
        return fail(std::string(xml.ErrorDesc()) + " (line " + std::to_string(xml.ErrorRow()) + ")");
    }
    const TiXmlElement* root = xml.RootElement();
    if (!root || std::string_view(root->Value()) != "bulletml") return fail("the root element is not bulletml");

    std::string why;
    if (!CheckValues(*root, &why) || !CheckReferences(*root, &why)) return fail(why);

    std::unique_ptr<CBulletDocument> document(new CBulletDocument);
    document->root_ = root;
    document->name_ = name;
    document->setName(document->name_.c_str());
    try {
        document->build();
    } catch (const BulletMLError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    document->root_ = nullptr;  // the XML goes with this function
    return document;
}

// Called by build(): the root becomes the library's bulletml node; every other element a node of
// its parent, attributes in document order, the first text child its value.
void CBulletDocument::parse() {
    if (!root_) throw BulletMLError("no document");
    BulletMLNode* top = addContent("bulletml");
    for (const TiXmlAttribute* a = root_->FirstAttribute(); a; a = a->Next()) {
        if (std::string_view(a->Value()) == "horizontal") setHorizontal();
    }
    for (const TiXmlElement* child = root_->FirstChildElement(); child; child = child->NextSiblingElement())
        Walk(*child, top);
}

namespace {

void CollectLabels(const TiXmlElement& element, std::set<std::string>& labels) {
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string_view name = e->Value();
        if (const char* label = e->Attribute("label"); label && (name == "bullet" || name == "action" || name == "fire"))
            labels.insert(std::string(name) + ":" + label);
        CollectLabels(*e, labels);
    }
}

bool FindDanglingReference(const TiXmlElement& element, const std::set<std::string>& labels, std::string* why) {
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string_view name = e->Value();
        if (name == "bulletRef" || name == "actionRef" || name == "fireRef") {
            const char* label = e->Attribute("label");
            const std::string key = std::string(name.substr(0, name.size() - 3)) + ":" + (label ? label : "");
            if (!label || !labels.count(key)) {
                *why = std::string("<") + e->Value() + "> names no " + std::string(name.substr(0, name.size() - 3)) +
                       " \"" + (label ? label : "") + "\"";
                return true;
            }
        }
        if (FindDanglingReference(*e, labels, why)) return true;
    }
    return false;
}

}  // namespace

// Every reference names a labelled element of its kind: the library looks references up
// without a bound while running.
bool CBulletDocument::CheckReferences(const TiXmlElement& root, std::string* why) {
    std::set<std::string> labels;
    CollectLabels(root, labels);
    return !FindDanglingReference(root, labels, why);
}

void CBulletDocument::Walk(const TiXmlElement& element, BulletMLNode* parent) {
    BulletMLNode* node = addContent(element.Value());
    // Joined to the tree at once, so the root's release frees it whatever fails below.
    parent->addChild(node);
    MyAttributes attributes;
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        attributes.push_back(a->Name());
        attributes.push_back(a->Value());
    }
    addAttribute(attributes, node);
    const bool takesValue = TakesValue(element.Value());
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText()) {
            if (!takesValue) continue;
            node->setValue(text->Value());
            break;
        }
        if (const TiXmlElement* e = child->ToElement()) Walk(*e, node);
    }
}
