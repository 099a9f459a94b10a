#include "shooting/bulletml_document.h"

#include <bulletml/bulletmlerror.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "core/util/xml_guard.h"

namespace {

using bulletbounds::kMaxChildren;
using bulletbounds::kMaxDocumentSize;
using bulletbounds::kMaxFormulaLength;
using bulletbounds::kMaxFormulaNesting;
using bulletbounds::kMaxFormulaOperators;
using bulletbounds::kMaxFrames;
using bulletbounds::kMaxParameter;
using bulletbounds::kMaxSpeed;
using bulletbounds::kMaxTimes;

bool IsAny(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The elements whose text is a formula the library evaluates while running.
bool TakesValue(std::string_view name) {
    return IsAny(name, {"times", "direction", "speed", "wait", "term", "param", "horizontal", "vertical"});
}

// The elements the library runs as commands when it steps onto them.
bool IsCommand(std::string_view name) {
    return IsAny(name, {"bullet", "action", "fire", "changeDirection", "changeSpeed", "accel", "wait",
                        "repeat", "bulletRef", "actionRef", "fireRef", "vanish"});
}

bool IsKnown(std::string_view name) {
    return IsCommand(name) ||
           IsAny(name, {"horizontal", "vertical", "term", "times", "direction", "speed", "param"});
}

bool IsReference(std::string_view name) {
    return IsAny(name, {"bulletRef", "actionRef", "fireRef"});
}

bool IsLabelledKind(std::string_view name) {
    return IsAny(name, {"bullet", "action", "fire"});
}

// An element as a refusal names it: its tag with its label, the labelled element it stands in and
// its line.
std::string Where(const TiXmlElement& e) {
    std::string where = std::string("<") + e.Value();
    if (const char* label = e.Attribute("label")) where += std::string(" label=\"") + label + "\"";
    where += ">";
    for (const TiXmlNode* n = e.Parent(); n && n->ToElement(); n = n->Parent()) {
        if (const char* label = n->ToElement()->Attribute("label")) {
            where += std::string(" in ") + n->Value() + " \"" + label + "\"";
            break;
        }
    }
    return where + " (line " + std::to_string(e.Row()) + ")";
}

const TiXmlElement* FirstChild(const TiXmlElement& e, std::string_view name) {
    for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement())
        if (name == c->Value()) return c;
    return nullptr;
}

// A checker of the library's formula grammar: numbers (digits with at most one point), $rand,
// $rank, $0 to $9, + - * /, unary minus and parentheses, separated by spaces or tabs. Text the
// library cannot parse leaves it without a formula, which it crashes on, so such text is refused
// before it gets there.
class FormulaCheck {
public:
    explicit FormulaCheck(std::string_view text) : s_(text) {}
    bool Valid() {
        if (s_.size() > kMaxFormulaLength || !Expression(0)) return false;
        Space();
        return at_ == s_.size();
    }

private:
    void Space() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
    }
    bool Peek(char c) {
        Space();
        return at_ < s_.size() && s_[at_] == c;
    }
    bool Digit() const { return at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9'; }
    // Takes the operator under the cursor.
    bool Operator() {
        ++at_;
        return ++operators_ <= kMaxFormulaOperators;
    }
    bool Expression(int depth) {
        if (!Term(depth)) return false;
        while (Peek('+') || Peek('-'))
            if (!Operator() || !Term(depth)) return false;
        return true;
    }
    bool Term(int depth) {
        if (!Factor(depth)) return false;
        while (Peek('*') || Peek('/'))
            if (!Operator() || !Factor(depth)) return false;
        return true;
    }
    bool Factor(int depth) {
        if (depth > kMaxFormulaNesting) return false;
        if (Peek('-')) return Operator() && Factor(depth + 1);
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
            if (!Digit()) return false;
            ++at_;  // a parameter is one digit: the library reads no more
            return true;
        }
        int digits = 0, points = 0;
        for (; Digit() || (at_ < s_.size() && s_[at_] == '.'); ++at_) ++(Digit() ? digits : points);
        return digits > 0 && points <= 1;
    }
    std::string_view s_;
    size_t at_ = 0;
    int operators_ = 0;
};

enum class ValueKind { kTimes, kFrames, kDirection, kSpeed, kParameter };

ValueKind KindOf(std::string_view element) {
    if (element == "times") return ValueKind::kTimes;
    if (element == "wait" || element == "term") return ValueKind::kFrames;
    if (element == "direction") return ValueKind::kDirection;
    if (element == "param") return ValueKind::kParameter;
    return ValueKind::kSpeed;  // speed, horizontal, vertical
}

double Bounded(double v, ValueKind kind) {
    if (std::isnan(v)) return 0;
    switch (kind) {
        case ValueKind::kTimes:
            return std::clamp(v, 0.0, kMaxTimes);
        case ValueKind::kFrames:
            return std::clamp(v, -kMaxFrames, kMaxFrames);
        case ValueKind::kDirection:
            return bulletbounds::WithinOneTurn(v);
        case ValueKind::kSpeed:
            return std::clamp(v, -kMaxSpeed, kMaxSpeed);
        case ValueKind::kParameter:
            return std::clamp(v, -kMaxParameter, kMaxParameter);
    }
    return 0;
}

// The formula the library keeps for a value, wrapped: the result is held to the bounds above, so
// no infinite, huge or undefined number reaches the library's loops and conversions.
class BoundedFormula : public Formula<double> {
public:
    BoundedFormula(Formula<double>* parsed, ValueKind kind) : Formula<double>(parsed), kind_(kind) {}
    double value() const override { return Bounded(Formula<double>::value(), kind_); }

private:
    ValueKind kind_;
};

// The library keeps a node's formula in a protected member; this names it.
struct NodeValue : BulletMLNode {
    static auto Member() { return &NodeValue::val_; }
};

void SetBoundedValue(BulletMLNode* node, const std::string& text, ValueKind kind) {
    node->setValue(text);
    auto& value = node->*NodeValue::Member();
    value.reset(new BoundedFormula(value.release(), kind));
}

// A byte-order mark before the document: the reader skips it only in its UTF-8 mode.
const char* SkipByteOrderMark(const char* text) {
    return std::string_view(text).starts_with("\xEF\xBB\xBF") ? text + 3 : text;
}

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
                *why = Where(*e) + " needs a formula";
                if (text) {
                    const std::string_view value = text->Value();
                    *why += ": " + std::string(value.substr(0, 40)) + (value.size() > 40 ? "..." : "");
                }
                return false;
            }
        }
        if (!CheckValues(*e, why)) return false;
    }
    return true;
}

// Every element is one the library knows and has the children it needs: a change of direction
// or speed its term and value, an acceleration its term, a repeat its count and action, a fire
// its bullet. The library steps from a command to the elements after it, so an action holds only
// commands, and only commands follow the bullet of a fire or the action of a repeat.
bool CBulletDocument::CheckStructure(const TiXmlElement& element, std::string* why) {
    const bool belowRoot = element.Parent() && element.Parent()->ToElement();
    const bool inAction = std::string_view(element.Value()) == "action";
    size_t children = 0;
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string_view name = e->Value();
        auto refuse = [&](const std::string& what) {
            *why = Where(*e) + " " + what;
            return false;
        };
        if (!IsKnown(name)) return refuse("is no BulletML element");
        if (++children > kMaxChildren && belowRoot) {
            *why = Where(element) + " has more than " + std::to_string(kMaxChildren) + " child elements";
            return false;
        }
        if (inAction && !IsCommand(name)) return refuse("stands in an action, which holds only commands");
        auto needs = [&](std::initializer_list<const char*> any, const char* what) -> const TiXmlElement* {
            for (const char* n : any)
                if (const TiXmlElement* c = FirstChild(*e, n)) return c;
            refuse(std::string("needs ") + what);
            return nullptr;
        };
        const TiXmlElement* runs = nullptr;  // the child the library steps into
        if (name == "changeDirection") {
            if (!needs({"term"}, "a <term>") || !needs({"direction"}, "a <direction>")) return false;
        } else if (name == "changeSpeed") {
            if (!needs({"term"}, "a <term>") || !needs({"speed"}, "a <speed>")) return false;
        } else if (name == "accel") {
            if (!needs({"term"}, "a <term>")) return false;
        } else if (name == "repeat") {
            if (!needs({"times"}, "a <times>") ||
                !(runs = needs({"action", "actionRef"}, "an <action> or <actionRef>")))
                return false;
        } else if (name == "fire") {
            if (!(runs = needs({"bullet", "bulletRef"}, "a <bullet> or <bulletRef>"))) return false;
        }
        if (runs) {
            for (const TiXmlElement* after = runs->NextSiblingElement(); after;
                 after = after->NextSiblingElement())
                if (!IsCommand(after->Value()))
                    return refuse(std::string("has <") + after->Value() + "> after its <" + runs->Value() +
                                  ">, where only commands may follow");
        }
        if (!CheckStructure(*e, why)) return false;
    }
    return true;
}

std::unique_ptr<CBulletDocument> CBulletDocument::Parse(const char* data, size_t size,
                                                        const std::string& name, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<CBulletDocument> {
        if (error) *error = why;
        return nullptr;
    };
    if (!data || size == 0) return fail("empty document");
    if (size > kMaxDocumentSize) return fail("document too large");
    // The reader needs a terminating zero. The copy is exactly that long, so a read past it is
    // caught by the sanitizers.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::copy(data, data + size, text.get());
    text[size] = '\0';
    if (!XmlNestingWithin(std::string_view(text.get(), size))) return fail("elements nested too deeply");
    // Read byte by byte, as the engine's other XML: in its UTF-8 mode the reader takes a lead
    // byte's whole sequence at once, over a closing quote or the end of the text. Labels are
    // compared as bytes, so nothing is lost.
    TiXmlDocument xml;
    xml.Parse(SkipByteOrderMark(text.get()), nullptr, TIXML_ENCODING_LEGACY);
    if (xml.Error()) {
        return fail(std::string(xml.ErrorDesc()) + " (line " + std::to_string(xml.ErrorRow()) + ")");
    }
    const TiXmlElement* root = xml.RootElement();
    if (!root || std::string_view(root->Value()) != "bulletml")
        return fail("the root element is not bulletml");

    std::string why;
    if (!CheckValues(*root, &why) || !CheckStructure(*root, &why) || !CheckReferences(*root, &why))
        return fail(why);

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
// its parent, attributes in document order, the first text child its value, held to bounds.
// Every action starts with a wait of no frames: it changes nothing, but each step into an action
// then evaluates a value, which the runner counts against its budget (the library asks for the
// rank before every value), so no chain of actions runs on uncounted.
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

// "action \"name\"": a labelled element, or what a reference names.
std::string Key(std::string_view kind, const char* label) {
    return std::string(kind) + " \"" + label + "\"";
}

void CollectInnerLabels(const TiXmlElement& element, std::set<std::string>& labels) {
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (const char* label = e->Attribute("label"); label && IsLabelledKind(e->Value()))
            labels.insert(Key(e->Value(), label));
        CollectInnerLabels(*e, labels);
    }
}

void CollectReferences(const TiXmlElement& element, std::vector<const TiXmlElement*>& references) {
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (IsReference(e->Value())) references.push_back(e);
        CollectReferences(*e, references);
    }
}

bool HoldsWait(const TiXmlElement& element) {
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement())
        if (std::string_view(e->Value()) == "wait" || HoldsWait(*e)) return true;
    return false;
}

std::string Target(const TiXmlElement& reference) {
    const std::string_view name = reference.Value();
    const char* label = reference.Attribute("label");
    return Key(name.substr(0, name.size() - 3), label ? label : "");
}

}  // namespace

// Every reference names a labelled element of its kind that stands right below the root (the
// library finds its way back from a reference only there), and no chain of references leads back
// to where it started without a wait on the way, which would run without end in one frame.
bool CBulletDocument::CheckReferences(const TiXmlElement& root, std::string* why) {
    std::map<std::string, const TiXmlElement*> top;  // the library keeps the last of a label
    std::set<std::string> inner;
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (const char* label = e->Attribute("label"); label && IsLabelledKind(e->Value()))
            top[Key(e->Value(), label)] = e;
        CollectInnerLabels(*e, inner);
    }
    std::vector<const TiXmlElement*> references;
    CollectReferences(root, references);
    for (const TiXmlElement* reference : references) {
        const std::string target = Target(*reference);
        if (!reference->Attribute("label") || (!top.count(target) && !inner.count(target))) {
            *why = Where(*reference) + " names no " + target;
            return false;
        }
        if (inner.count(target)) {
            *why = Where(*reference) + " names the " + target +
                   ", which must stand right below <bulletml> and nowhere else";
            return false;
        }
    }

    // The references between labelled elements that hold no wait, searched depth first without
    // recursion (a document may hold many thousands of labels).
    std::map<std::string, std::vector<std::string>> edges;
    for (const auto& [key, element] : top) {
        if (HoldsWait(*element)) continue;
        std::vector<const TiXmlElement*> out;
        CollectReferences(*element, out);
        for (const TiXmlElement* r : out) edges[key].push_back(Target(*r));
    }
    enum class Mark { kNew, kOpen, kDone };
    std::map<std::string, Mark> marks;
    for (const auto& start : edges) {
        if (marks[start.first] != Mark::kNew) continue;
        std::vector<std::pair<std::string, size_t>> path{{start.first, 0}};
        marks[start.first] = Mark::kOpen;
        while (!path.empty()) {
            const std::string key = path.back().first;
            const std::vector<std::string>& out = edges[key];
            if (path.back().second == out.size()) {
                marks[key] = Mark::kDone;
                path.pop_back();
                continue;
            }
            const std::string to = out[path.back().second++];
            if (!edges.count(to)) continue;  // holds a wait, or refers to nothing
            if (marks[to] == Mark::kOpen) {
                std::string through;
                bool on = false;
                for (const auto& step : path) {
                    if (on) through += (through.empty() ? " through " : ", ") + step.first;
                    on = on || step.first == to;
                }
                *why = Where(*top[to]) + " comes back to itself" + through + " without a wait";
                return false;
            }
            if (marks[to] == Mark::kNew) {
                marks[to] = Mark::kOpen;
                path.emplace_back(to, 0);
            }
        }
    }
    return true;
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
    if (std::string_view(element.Value()) == "action") {
        BulletMLNode* pause = addContent("wait");
        node->addChild(pause);
        SetBoundedValue(pause, "0", ValueKind::kFrames);
    }
    const bool takesValue = TakesValue(element.Value());
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText()) {
            if (!takesValue) continue;
            SetBoundedValue(node, text->Value(), KindOf(element.Value()));
            break;
        }
        if (const TiXmlElement* e = child->ToElement()) Walk(*e, node);
    }
}
