// A parsed YAML document as a light tree, built from the parser's events.
//
// The library's own node type shares every node through reference-counted memory holders,
// which made building it cost as much as scanning the text. This tree keeps the same
// information (kind, text, tag, style, position, entry order, duplicate keys, aliases as
// shared nodes) in two flat arrays. Immutable once built; any thread may parse its own.
#pragma once

#include <yaml-cpp/emitterstyle.h>
#include <yaml-cpp/mark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::config {

class YamlDoc;

// One node of a YamlDoc, or no node (a key that is not there). Cheap to copy; valid while
// its document lives.
class YamlNode {
 public:
  class Iterator;
  struct Entry;
  class EntryIterator;
  template <class It>
  struct Range {
    It first, last;
    It begin() const { return first; }
    It end() const { return last; }
  };

  YamlNode() = default;

  explicit operator bool() const { return doc_ != nullptr; }
  bool IsNull() const;
  bool IsScalar() const;
  bool IsSequence() const;
  bool IsMap() const;
  // The text of a scalar; empty for other nodes.
  const std::string& Scalar() const;
  // "?" for a plain scalar, "!" for a quoted one, else the resolved explicit tag; empty for null.
  const std::string& Tag() const;
  YAML::Mark Mark() const;
  YAML::EmitterStyle::value Style() const;
  // Identity within the document: an alias and the node it names share it.
  std::uint32_t Id() const { return index_; }

  // The children in order: a sequence's items, a mapping's keys and values alternating.
  Range<Iterator> Items() const;
  // The entries of a mapping, in order, duplicate keys included.
  Range<EntryIterator> Entries() const;

  // This node in flow form, as the library's emitter writes it with its Flow setting (shared
  // nodes as anchors and aliases). Made through the library's own node type: rare and slow.
  std::string ToFlowText() const;

  bool operator==(const YamlNode&) const = default;

 private:
  friend class YamlDoc;
  YamlNode(const YamlDoc* doc, std::uint32_t index) : doc_(doc), index_(index) {}

  const YamlDoc* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

class YamlDoc {
 public:
  // Parses the first document of `text` (later ones are not read). Throws YAML::Exception
  // (with line and column) where the text is no valid YAML: also for a NUL or 0x04 byte and
  // for nesting deeper than the library's limit (2000 levels).
  static YamlDoc Parse(std::string_view text);

  // The document's top node; a null node for an empty document.
  YamlNode Root() const;

 private:
  friend class YamlNode;
  friend class YamlBuilder;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  enum class Kind : std::uint8_t { kNull, kScalar, kSequence, kMap };
  struct Node {
    Kind kind = Kind::kNull;
    YAML::EmitterStyle::value style = YAML::EmitterStyle::Default;
    YAML::Mark mark;
    std::string tag;
    std::string text;
    std::uint32_t first = kNone;  // first link of a collection's children
    std::uint32_t last = kNone;
  };
  // One place of a node in a collection; an alias adds a link to the node it names.
  struct Link {
    std::uint32_t node;
    std::uint32_t next = kNone;
  };

  std::vector<Node> nodes_;
  std::vector<Link> links_;
  std::uint32_t root_ = kNone;
};

class YamlNode::Iterator {
 public:
  YamlNode operator*() const { return YamlNode(doc_, doc_->links_[link_].node); }
  Iterator& operator++() {
    link_ = doc_->links_[link_].next;
    return *this;
  }
  bool operator==(const Iterator&) const = default;

 private:
  friend class YamlNode;
  Iterator(const YamlDoc* doc, std::uint32_t link) : doc_(doc), link_(link) {}
  const YamlDoc* doc_;
  std::uint32_t link_;
};

struct YamlNode::Entry {
  YamlNode first;   // the key
  YamlNode second;  // the value
};

class YamlNode::EntryIterator {
 public:
  Entry operator*() const {
    const auto& key = doc_->links_[link_];
    return {YamlNode(doc_, key.node), YamlNode(doc_, doc_->links_[key.next].node)};
  }
  EntryIterator& operator++() {
    link_ = doc_->links_[doc_->links_[link_].next].next;
    return *this;
  }
  bool operator==(const EntryIterator&) const = default;

 private:
  friend class YamlNode;
  EntryIterator(const YamlDoc* doc, std::uint32_t link) : doc_(doc), link_(link) {}
  const YamlDoc* doc_;
  std::uint32_t link_;
};

}  // namespace quorvel::config
