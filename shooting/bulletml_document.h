// A parsed BulletML document. The library's own file parser reads the disk with a bundled XML
// reader; ours walks a document the system TinyXML parsed from memory, so documents come from the
// data archives like every other file. Link order: the system TinyXML before libbulletml (the
// library carries an old TinyXML with the same class names).
//
// Documents are game data and may be hostile: the parse refuses, with the element and its line,
// everything the library would crash, abort or hang on, and holds the values the library reads
// to bounds (see bullet_runner_base.h for what a run may cost). It needs no running world, so
// tools can check documents with it.
#pragma once

#include <bulletml/bulletmlparser.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

class TiXmlElement;

// What a document may hold, and what the values the library reads are held to; the runner holds
// what its owner answers to the same bounds.
namespace bulletbounds {
// Documents larger than this are refused unread.
constexpr size_t kMaxDocumentSize = size_t(4) << 20;
// Child elements of one element below the root. The library finds the command after a command by
// searching the parent's children, so every step it takes costs up to this many comparisons.
constexpr size_t kMaxChildren = 1024;
// A formula's length, its operators and its nesting of parentheses and minus signs. The library
// evaluates and frees a formula recursively, one level for every operator.
constexpr size_t kMaxFormulaLength = 1024;
constexpr int kMaxFormulaOperators = 128;
constexpr int kMaxFormulaNesting = 64;
// Repeat counts, frames of waits and changes, speeds (pixels a frame) and parameters are held to
// these magnitudes; a value that is no number (0/0) becomes 0.
constexpr double kMaxTimes = 1e6;
constexpr double kMaxFrames = 1e6;
constexpr double kMaxSpeed = 1e4;
constexpr double kMaxParameter = 1e9;
// A direction (degrees) within one turn either way, as fmod gives it; an infinite or undefined
// one is 0.
inline double WithinOneTurn(double degrees) {
    return std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0;
}
}  // namespace bulletbounds

class CBulletDocument : public BulletMLParser {
public:
    ~CBulletDocument() override;

    // Parses the text; null with the reason in `error` when the XML is malformed, nested too
    // deeply, not a BulletML document, holds a value that is no formula the library reads, an
    // element without a child the library needs or in a place it cannot step through, a
    // reference to a label it lacks or to one below the top, or references that come back to
    // where they started without a wait; or when the library refuses it. `name` is the path
    // reports show.
    static std::unique_ptr<CBulletDocument> Parse(const char* data, size_t size, const std::string& name,
                                                  std::string* error);

    void parse() override;

    const std::string& Name() const { return name_; }
    // True the first time a runner of this document fails: a run error is told once a document.
    bool TakeFirstRunError() { return !std::exchange(runErrorTold_, true); }
    // True the first time a runner of this document is refused a bullet by the world's caps.
    bool TakeFirstCapReport() { return !std::exchange(capTold_, true); }

private:
    CBulletDocument() = default;
    static bool CheckValues(const TiXmlElement& element, std::string* why);
    static bool CheckStructure(const TiXmlElement& element, std::string* why);
    static bool CheckReferences(const TiXmlElement& root, std::string* why);
    void Walk(const TiXmlElement& element, BulletMLNode* parent);

    const TiXmlElement* root_ = nullptr;
    std::string name_;
    bool runErrorTold_ = false;
    bool capTold_ = false;
};
