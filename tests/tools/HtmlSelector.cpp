/*
 * Finds an element in an HTML text and returns what stands between its tags. The page is first
 * flattened into a vector of elements in document order, linked upwards by parent indices, and the
 * selector is split into a list of compounds. Each element is then tried against the last
 * compound, and its ancestors, one level at a time, against the earlier ones. Offsets refer to the
 * original text, so the result is cut out of it unchanged.
 */
#include "tests/tools/HtmlSelector.h"

#include <cctype>
#include <set>
#include <sstream>
#include <vector>

namespace korvex::sampleservice::testing {

namespace {

struct Element {
    std::string tag;
    std::string id;
    std::set<std::string> classes;
    // Index into the vector of ParseElements, -1 at the top level; an index stays valid when the
    // vector grows, a pointer would not.
    int parent = -1;
    std::size_t innerBegin = 0;
    // Stays npos for an element whose end tag was not met; such an element can be a parent but is
    // never returned.
    std::size_t innerEnd = std::string::npos;
};

// An empty field sets no condition.
struct Compound {
    std::string tag;
    std::string id;
    std::set<std::string> classes;
};

bool IsVoid(const std::string& tag)
{
    return tag == "meta" || tag == "br" || tag == "img" || tag == "input" || tag == "link" || tag == "hr";
}

std::string AttributeValue(const std::string& tagText, const std::string& name)
{
    // The leading blank keeps "id" from matching inside "data-id".
    const std::string marker = " " + name + "=\"";
    const auto start = tagText.find(marker);
    if (start == std::string::npos)
        return {};
    const auto valueStart = start + marker.size();
    return tagText.substr(valueStart, tagText.find('"', valueStart) - valueStart);
}

// `open` holds the indices of elements still waiting for their end tag. With a p holding one
// letter inside a div, and no blanks, the div's inner range is 5 to 13 and the p's 8 to 9.
std::vector<Element> ParseElements(const std::string& html)
{
    std::vector<Element> elements;
    std::vector<int> open;
    std::size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string::npos) {
        const auto close = html.find('>', pos);
        if (close == std::string::npos)
            break;
        const std::string tagText = html.substr(pos + 1, close - pos - 1);
        if (tagText.starts_with("/")) {
            const std::string name = tagText.substr(1);
            while (!open.empty()) {
                Element& element = elements[static_cast<std::size_t>(open.back())];
                open.pop_back();
                if (element.tag == name) {
                    element.innerEnd = pos;
                    break;
                }
            }
        } else if (!tagText.starts_with("!")) {
            Element element;
            std::size_t nameEnd = 0;
            while (nameEnd < tagText.size() && std::isalnum(static_cast<unsigned char>(tagText[nameEnd])))
                ++nameEnd;
            element.tag = tagText.substr(0, nameEnd);
            element.id = AttributeValue(tagText, "id");
            std::istringstream classes(AttributeValue(tagText, "class"));
            for (std::string name; classes >> name;)
                element.classes.insert(name);
            element.parent = open.empty() ? -1 : open.back();
            element.innerBegin = close + 1;
            elements.push_back(element);
            // A void element left on the stack would become the parent of its following siblings.
            if (!IsVoid(element.tag) && !tagText.ends_with("/"))
                open.push_back(static_cast<int>(elements.size() - 1));
        }
        pos = close + 1;
    }
    return elements;
}

Compound ParseCompound(const std::string& text)
{
    Compound compound;
    std::string* target = &compound.tag;
    std::string className;
    // The added dot flushes the last class: "div#a.b" fills tag and id directly, while "b" is
    // stored only when the next mark comes.
    for (char c : text + ".") {
        if (c == '#' || c == '.') {
            if (!className.empty())
                compound.classes.insert(className);
            className.clear();
            target = c == '#' ? &compound.id : &className;
        } else {
            target->push_back(c);
        }
    }
    return compound;
}

std::vector<Compound> ParseSelector(const std::string& selector)
{
    std::vector<Compound> compounds;
    std::istringstream parts(selector);
    // Parts are split at blanks, so ">" needs them on both sides; "div > p" gives two compounds.
    for (std::string part; parts >> part;) {
        if (part != ">")
            compounds.push_back(ParseCompound(part));
    }
    return compounds;
}

bool Matches(const Element& element, const Compound& compound)
{
    if (!compound.tag.empty() && compound.tag != element.tag)
        return false;
    if (!compound.id.empty() && compound.id != element.id)
        return false;
    for (const auto& name : compound.classes) {
        if (!element.classes.contains(name))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> FirstMatchInnerHtml(const std::string& html, const std::string& selector)
{
    const auto elements = ParseElements(html);
    const auto compounds = ParseSelector(selector);
    if (compounds.empty())
        return std::nullopt;
    for (const auto& candidate : elements) {
        const Element* element = &candidate;
        bool matched = true;
        // Goes from right to left: for "div > p" the candidate must be the p and its direct parent
        // the div.
        for (auto compound = compounds.rbegin(); compound != compounds.rend(); ++compound) {
            if (element == nullptr || !Matches(*element, *compound)) {
                matched = false;
                break;
            }
            element = element->parent < 0 ? nullptr : &elements[static_cast<std::size_t>(element->parent)];
        }
        if (matched && candidate.innerEnd != std::string::npos)
            return html.substr(candidate.innerBegin, candidate.innerEnd - candidate.innerBegin);
    }
    return std::nullopt;
}

}  // namespace korvex::sampleservice::testing
