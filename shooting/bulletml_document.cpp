#include "shooting/bulletml_document.h"

#include <bulletml/bulletmlerror.h>
#include <tinyxml.h>

#include <string_view>
#include <vector>

#include "core/util/xml_guard.h"

namespace {

// Documents larger than this are refused unread.
constexpr size_t kMaxDocumentSize = size_t(4) << 20;

}  // namespace

CBulletDocument::~CBulletDocument() = default;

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
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText()) {
            node->setValue(text->Value());
            break;
        }
        if (const TiXmlElement* e = child->ToElement()) Walk(*e, node);
    }
}
