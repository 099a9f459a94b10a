// A parsed BulletML document. The library's own file parser reads the disk with a bundled XML
// reader; ours walks a document the system TinyXML parsed from memory, so documents come from the
// data archives like every other file. Link order: the system TinyXML before libbulletml (the
// library carries an old TinyXML with the same class names).
#pragma once

#include <bulletml/bulletmlparser.h>

#include <cstddef>
#include <memory>
#include <string>

class TiXmlElement;

class CBulletDocument : public BulletMLParser {
public:
    ~CBulletDocument() override;

    // Parses the text; null with the reason in `error` when the XML is malformed, nested too
    // deeply, not a BulletML document, holds a value that is no well-formed formula or a
    // reference to a label it lacks, or is refused by the library.
    static std::unique_ptr<CBulletDocument> Parse(const char* data, size_t size, const std::string& name,
                                                  std::string* error);

    void parse() override;

private:
    CBulletDocument() = default;
    static bool CheckValues(const TiXmlElement& element, std::string* why);
    static bool CheckReferences(const TiXmlElement& root, std::string* why);
    void Walk(const TiXmlElement& element, BulletMLNode* parent);

    const TiXmlElement* root_ = nullptr;
    std::string name_;
};
