#include "config/yaml_tree.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <fmt/format.h>

#include <algorithm>
#include <istream>
#include <map>
#include <streambuf>

namespace quorvel::config {

namespace {

// Lets the parser read `text` in place; a string stream would copy it first.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::string_view text) {
    // The get area is only read: the const_cast never leads to a write.
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

}  // namespace

// Builds a YamlDoc from the parser's events, as the library builds its own nodes: a node
// is placed in its collection when it starts, an anchor names the node from its start on
// (so an alias inside the anchored node refers to it), an alias places the named node again.
class YamlBuilder : public YAML::EventHandler {
 public:
  explicit YamlBuilder(YamlDoc& doc) : doc_(doc) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Add(mark, anchor, YamlDoc::Kind::kNull);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    if (anchor >= anchors_.size() || anchors_[anchor] == YamlDoc::kNone) {
      throw YAML::ParserException(mark, YAML::ErrorMsg::UNKNOWN_ANCHOR);
    }
    Place(anchors_[anchor]);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    YamlDoc::Node& node = doc_.nodes_[Add(mark, anchor, YamlDoc::Kind::kScalar)];
    node.tag = tag;
    node.text = value;
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value style) override {
    Open(mark, tag, anchor, style, YamlDoc::Kind::kSequence);
  }
  void OnSequenceEnd() override { open_.pop_back(); }

  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override {
    Open(mark, tag, anchor, style, YamlDoc::Kind::kMap);
  }
  void OnMapEnd() override { open_.pop_back(); }

 private:
  std::uint32_t Add(const YAML::Mark& mark, YAML::anchor_t anchor, YamlDoc::Kind kind) {
    const auto index = static_cast<std::uint32_t>(doc_.nodes_.size());
    YamlDoc::Node& node = doc_.nodes_.emplace_back();
    node.kind = kind;
    node.mark = mark;
    if (anchor != YAML::NullAnchor) {
      if (anchor >= anchors_.size()) anchors_.resize(anchor + 1, YamlDoc::kNone);
      anchors_[anchor] = index;
    }
    Place(index);
    return index;
  }

  void Open(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
            YAML::EmitterStyle::value style, YamlDoc::Kind kind) {
    const std::uint32_t index = Add(mark, anchor, kind);
    doc_.nodes_[index].tag = tag;
    doc_.nodes_[index].style = style;
    open_.push_back(index);
  }

  // Appends `node` to the innermost open collection; without one it is the document.
  void Place(std::uint32_t node) {
    if (open_.empty()) {
      doc_.root_ = node;
      return;
    }
    const auto link = static_cast<std::uint32_t>(doc_.links_.size());
    doc_.links_.push_back({node});
    YamlDoc::Node& parent = doc_.nodes_[open_.back()];
    if (parent.last == YamlDoc::kNone) {
      parent.first = link;
    } else {
      doc_.links_[parent.last].next = link;
    }
    parent.last = link;
  }

  YamlDoc& doc_;
  std::vector<std::uint32_t> open_;     // collections not yet ended, innermost last
  std::vector<std::uint32_t> anchors_;  // node by anchor number
};

namespace {

// The parser takes a NUL byte for the end of its input, or for a sign of UTF-16, and 0x04 for
// its own end-of-input mark: the rest of the text would be dropped or misread without a word.
// YAML allows neither character, so they are errors at their own line and column.
void CheckControlBytes(std::string_view text) {
  const size_t at = text.find_first_of(std::string_view("\0\x04", 2));
  if (at == std::string_view::npos) return;
  const size_t line_start = text.rfind('\n', at) + 1;  // npos + 1 is 0
  YAML::Mark mark;
  mark.pos = static_cast<int>(at);
  mark.line = static_cast<int>(std::count(text.begin(), text.begin() + line_start, '\n'));
  mark.column = static_cast<int>(at - line_start);
  throw YAML::ParserException(
      mark, fmt::format("control character U+{:04X} is not allowed", static_cast<int>(text[at])));
}

}  // namespace

YamlDoc YamlDoc::Parse(std::string_view text) {
  CheckControlBytes(text);
  YamlDoc doc;
  doc.nodes_.reserve(32);
  doc.links_.reserve(32);
  TextBuffer buffer(text);
  std::istream in(&buffer);
  YAML::Parser parser(in);
  YamlBuilder builder(doc);
  try {
    parser.HandleNextDocument(builder);
  } catch (const YAML::DeepRecursion& e) {
    // The library's own text for it is "bad file".
    throw YAML::ParserException(e.mark, "nested too deeply");
  }
  if (doc.root_ == kNone) {  // no document at all reads as an empty one
    doc.root_ = static_cast<std::uint32_t>(doc.nodes_.size());
    doc.nodes_.emplace_back();
  }
  return doc;
}

YamlNode YamlDoc::Root() const {
  return YamlNode(this, root_);
}

bool YamlNode::IsNull() const {
  return doc_->nodes_[index_].kind == YamlDoc::Kind::kNull;
}
bool YamlNode::IsScalar() const {
  return doc_->nodes_[index_].kind == YamlDoc::Kind::kScalar;
}
bool YamlNode::IsSequence() const {
  return doc_->nodes_[index_].kind == YamlDoc::Kind::kSequence;
}
bool YamlNode::IsMap() const {
  return doc_->nodes_[index_].kind == YamlDoc::Kind::kMap;
}
const std::string& YamlNode::Scalar() const {
  return doc_->nodes_[index_].text;
}
const std::string& YamlNode::Tag() const {
  return doc_->nodes_[index_].tag;
}
YAML::Mark YamlNode::Mark() const {
  return doc_->nodes_[index_].mark;
}
YAML::EmitterStyle::value YamlNode::Style() const {
  return doc_->nodes_[index_].style;
}

YamlNode::Range<YamlNode::Iterator> YamlNode::Items() const {
  return {Iterator(doc_, doc_->nodes_[index_].first), Iterator(doc_, YamlDoc::kNone)};
}

YamlNode::Range<YamlNode::EntryIterator> YamlNode::Entries() const {
  const std::uint32_t first = IsMap() ? doc_->nodes_[index_].first : YamlDoc::kNone;
  return {EntryIterator(doc_, first), EntryIterator(doc_, YamlDoc::kNone)};
}

namespace {

// The library's node for `node`, sharing what the document shares, so that its emitter
// writes anchors and aliases where the document has them. `made` holds the nodes made so
// far by identity; a node is registered before its children, which ends cycles.
YAML::Node LibraryNode(YamlNode node, std::map<std::uint32_t, YAML::Node>& made) {
  if (auto it = made.find(node.Id()); it != made.end()) return it->second;
  if (node.IsNull()) return made[node.Id()] = YAML::Node(YAML::NodeType::Null);
  if (node.IsScalar()) {
    YAML::Node scalar(node.Scalar());
    scalar.SetTag(node.Tag());
    return made[node.Id()] = scalar;
  }
  YAML::Node collection(node.IsMap() ? YAML::NodeType::Map : YAML::NodeType::Sequence);
  collection.SetTag(node.Tag());
  collection.SetStyle(node.Style());
  made[node.Id()] = collection;
  if (node.IsMap()) {
    for (auto [key, value] : node.Entries()) {
      collection.force_insert(LibraryNode(key, made), LibraryNode(value, made));
    }
  } else {
    for (YamlNode item : node.Items()) collection.push_back(LibraryNode(item, made));
  }
  return collection;
}

}  // namespace

std::string YamlNode::ToFlowText() const {
  std::map<std::uint32_t, YAML::Node> made;
  YAML::Emitter out;
  out << YAML::Flow << LibraryNode(*this, made);
  return out.c_str();
}

}  // namespace quorvel::config
