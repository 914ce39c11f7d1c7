// XML to PlistValue. Kept apart from the value type so only this file sees pugixml.
#include <cstring>
#include <pugixml.hpp>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/Plist.h"

namespace qe {
namespace {

// Deeper nesting is refused: no property list of ours needs more, and the conversion recurses.
constexpr int kMaxDepth = 64;

// Recursive walk from XML nodes to PlistValue: convert hands containers to convertDict or
// convertArray, which call it back for their children. On failure the open levels return default
// values at once, so the first error is the one reported and the value that reaches parsePlist
// must be discarded. name is a reference and has to outlive the converter.
struct Converter {
    const std::string& name;
    bool failed = false;
    std::string error;
    int depth = 0;

    void fail(std::string why) {
        failed = true;
        error = std::move(why);
    }

    PlistValue convert(const pugi::xml_node& node) {
        const char* tag = node.name();
        bool container = std::strcmp(tag, "dict") == 0 || std::strcmp(tag, "array") == 0;
        if (container) {
            // Only containers count towards the limit. The outermost sees depth 0 and the 64th
            // sees 63, so 64 nested levels pass and a 65th fails before it recurses.
            if (depth >= kMaxDepth) {
                fail("containers nested deeper than " + std::to_string(kMaxDepth) + " levels");
                return {};
            }
            ++depth;
            PlistValue v = tag[0] == 'd' ? convertDict(node) : convertArray(node);
            --depth;
            return v;
        }
        if (std::strcmp(tag, "true") == 0) return PlistValue::leaf(PlistValue::Type::Boolean, "true");
        if (std::strcmp(tag, "false") == 0) return PlistValue::leaf(PlistValue::Type::Boolean, "false");
        if (std::strcmp(tag, "integer") == 0) return PlistValue::leaf(PlistValue::Type::Integer, node.child_value());
        if (std::strcmp(tag, "real") == 0) return PlistValue::leaf(PlistValue::Type::Real, node.child_value());
        bool known = std::strcmp(tag, "string") == 0 || std::strcmp(tag, "date") == 0 ||
                     std::strcmp(tag, "data") == 0;
        // Not a failure: the value is kept as text. Dates and data also come out as undecoded
        // strings, but without the warning.
        if (!known) QE_LOGW(logtag::kPlist, "%s: unknown element <%s> read as a string", name.c_str(), tag);
        return PlistValue::leaf(PlistValue::Type::String, node.child_value());
    }

    // Siblings are read in pairs, a key element and the next element after it, with other nodes in
    // between skipped. A dict without children gives an empty one.
    PlistValue convertDict(const pugi::xml_node& node) {
        PlistValue::Dict dict;
        pugi::xml_node child = node.first_child();
        while (child) {
            if (child.type() != pugi::node_element) {
                child = child.next_sibling();
                continue;
            }
            if (std::strcmp(child.name(), "key") != 0) {
                fail("<" + std::string(child.name()) + "> where a <key> belongs");
                return {};
            }
            std::string key = child.child_value();
            pugi::xml_node value = child.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            // Two keys in a row, or a key at the end of the dict, leave a key without a value.
            // Taking the second key as the value would put the following pairs out of step.
            if (!value || std::strcmp(value.name(), "key") == 0) {
                fail("key \"" + key + "\" has no value");
                return {};
            }
            // A repeated key overwrites the earlier entry, so the last one wins.
            dict[key] = convert(value);
            if (failed) return {};
            child = value.next_sibling();
        }
        return PlistValue::dict(std::move(dict));
    }

    PlistValue convertArray(const pugi::xml_node& node) {
        PlistValue::Array array;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            array.push_back(convert(child));
            if (failed) return {};
        }
        return PlistValue::array(std::move(array));
    }
};

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

PlistResult malformed() {
    PlistResult r;
    r.status = PlistStatus::Malformed;
    return r;
}

}  // namespace

PlistResult parsePlist(const std::string& xml, const std::string& nameForLog) {
    PlistResult result;
    // Handled before parsing, because pugixml reports a document without any element as an error,
    // while a blank file here means an empty dict.
    if (isBlank(xml)) {
        result.status = PlistStatus::Ok;
        result.root = PlistValue::dict({});
        return result;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        QE_LOGW(logtag::kPlist, "malformed file %s: %s at offset %lld", nameForLog.c_str(), parsed.description(),
                static_cast<long long>(parsed.offset));
        return malformed();
    }
    pugi::xml_node top = doc.document_element();
    pugi::xml_node rootNode = top;
    if (std::strcmp(top.name(), "plist") == 0) {
        // The first element inside the plist wrapper is the root, and it may be a plain value such
        // as a string; later siblings are ignored. Without the wrapper only a dict or array is
        // accepted.
        rootNode = top.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
        if (!rootNode) {
            result.status = PlistStatus::Ok;
            result.root = PlistValue::dict({});
            return result;
        }
    } else if (std::strcmp(top.name(), "dict") != 0 && std::strcmp(top.name(), "array") != 0) {
        QE_LOGW(logtag::kPlist, "malformed file %s: root element <%s> is no property list", nameForLog.c_str(),
                top.name());
        return malformed();
    }
    Converter converter{nameForLog, false, {}};
    PlistValue root = converter.convert(rootNode);
    if (converter.failed) {
        QE_LOGW(logtag::kPlist, "malformed file %s: %s", nameForLog.c_str(), converter.error.c_str());
        return malformed();
    }
    result.status = PlistStatus::Ok;
    result.root = std::move(root);
    return result;
}

// A file that cannot be found or read gives a default PlistResult, whereas bad content gives
// Malformed.
PlistResult loadPlist(const std::string& name) {
    FileUtils& files = FileUtils::getInstance();
    std::string path = files.findFullPath(name);
    if (path.empty()) {
        QE_LOGW(logtag::kPlist, "file not found: %s", name.c_str());
        return {};
    }
    std::vector<uint8_t> data;
    if (!files.getData(path, data, readlimit::kPlist)) {
        QE_LOGW(logtag::kPlist, "cannot read %s", name.c_str());
        return {};
    }
    // The log shows the name the caller asked for, not the resolved path.
    return parsePlist(std::string(data.begin(), data.end()), name);
}

}  // namespace qe
