// lorem: placeholder Latin. The common opening is fixed; further words and paragraphs
// come from a generator with a fixed seed, so that a site builds the same every time.
#include <cstdint>

#include "tmpl/parser.h"

namespace tmpl {
namespace {

constexpr std::string_view kCommonParagraph =
    "Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt "
    "ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation "
    "ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure dolor in "
    "reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur "
    "sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est "
    "laborum.";

constexpr std::string_view kCommonWords[] = {
    "lorem",  "ipsum", "dolor",  "sit",     "amet",   "consectetur", "adipisicing",
    "elit",   "sed",   "do",     "eiusmod", "tempor", "incididunt",  "ut",
    "labore", "et",    "dolore", "magna",   "aliqua"};

constexpr std::string_view kWords[] = {
    "accusamus",     "alias",       "aliquam",      "animi",
    "aperiam",       "architecto",  "asperiores",   "aspernatur",
    "assumenda",     "atque",       "autem",        "beatae",
    "blanditiis",    "commodi",     "consequatur",  "corporis",
    "corrupti",      "culpa",       "cumque",       "cupiditate",
    "debitis",       "delectus",    "deleniti",     "deserunt",
    "dicta",         "dignissimos", "distinctio",   "ducimus",
    "eaque",         "earum",       "eius",         "eligendi",
    "enim",          "eos",         "error",        "esse",
    "eum",           "eveniet",     "excepturi",    "exercitationem",
    "expedita",      "explicabo",   "facere",       "facilis",
    "fuga",          "fugiat",      "fugit",        "harum",
    "hic",           "illo",        "impedit",      "incidunt",
    "inventore",     "ipsa",        "iste",         "itaque",
    "iure",          "iusto",       "labore",       "laboriosam",
    "laudantium",    "libero",      "magnam",       "maiores",
    "maxime",        "minima",      "minus",        "modi",
    "molestiae",     "mollitia",    "natus",        "necessitatibus",
    "nemo",          "neque",       "nesciunt",     "nihil",
    "nisi",          "nobis",       "non",          "nostrum",
    "nulla",         "numquam",     "obcaecati",    "odio",
    "odit",          "officiis",    "omnis",        "optio",
    "pariatur",      "perferendis", "perspiciatis", "placeat",
    "porro",         "possimus",    "praesentium",  "provident",
    "quae",          "quaerat",     "quam",         "quas",
    "quasi",         "qui",         "quia",         "quibusdam",
    "quidem",        "quis",        "quisquam",     "quo",
    "quod",          "quos",        "ratione",      "recusandae",
    "reiciendis",    "rem",         "repellat",     "repellendus",
    "reprehenderit", "repudiandae", "rerum",        "saepe",
    "sapiente",      "sequi",       "similique",    "sint",
    "soluta",        "sunt",        "suscipit",     "tempora",
    "tempore",       "temporibus",  "tenetur",      "totam",
    "ullam",         "unde",        "vel",          "velit",
    "veniam",        "veritatis",   "vero",         "vitae",
    "voluptas",      "voluptate",   "voluptatem",   "voluptates",
    "voluptatibus",  "voluptatum"};

// An xorshift generator with shifts 13, 7 and 17. Every Generator starts from the same fixed
// state, so it yields the same sequence each time.
class Generator {
 public:
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Inclusive range by modulo. Example: Between(1, 5) takes Next() % 5, which lies in 0 to 4, and
  // adds 1.
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  std::string_view Word() { return kWords[Next() % std::size(kWords)]; }

  // A sentence has 1 to 5 comma-separated sections of 3 to 12 words each, so it is never empty and
  // s[0] exists.
  std::string Sentence() {
    std::string s;
    int sections = Between(1, 5);
    for (int i = 0; i < sections; ++i) {
      if (i) s += ", ";
      int words = Between(3, 12);
      for (int j = 0; j < words; ++j) {
        if (j) s += ' ';
        s += Word();
      }
    }
    // Capitalises the first letter. Every entry of kWords starts with a lowercase letter, so the
    // arithmetic stays within letters.
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    // The lowest bit of the next number picks '?' or '.' as the ending.
    s += (Next() & 1) ? '?' : '.';
    return s;
  }

  std::string Paragraph() {
    std::string p;
    // A paragraph is 1 to 4 sentences separated by single spaces.
    int sentences = Between(1, 4);
    for (int i = 0; i < sentences; ++i) {
      if (i) p += ' ';
      p += Sentence();
    }
    return p;
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

struct LoremNode : Node {
  // 'w' writes words, 'p' wraps each paragraph in <p> tags, and any other value (the default 'b')
  // writes bare paragraphs separated by blank lines.
  ExprPtr count;  // null: one
  char method = 'b';
  // When set, the output starts with the fixed opening words or paragraph before any generated
  // text.
  bool common = true;

  bool Render(RenderState& st, std::string& out) const override {
    std::int64_t n = 1;
    if (count) {
      Value tmp;
      const Value* v = count->Eval(st, tmp);
      if (!v) return false;
      // An int is used as is and a string goes through atoll, so a non-numeric string gives 0. A
      // value of any other kind keeps the count at 1, and a zero or negative count writes nothing.
      if (v->IsInt())
        n = v->AsInt();
      else if (v->IsString())
        n = std::atoll(v->AsString().c_str());
      if (n > 10000) n = 10000;  // placeholder text, not a way to fill the disk
    }
    // A fresh generator is made per render, so equal arguments always yield the same generated
    // text.
    Generator gen;
    if (method == 'w') {
      for (std::int64_t i = 0; i < n; ++i) {
        if (i) out += ' ';
        // With common set, the first 19 words come from kCommonWords. Example: lorem 25 w writes
        // "lorem ipsum … aliqua" and then 6 generated words.
        if (common && i < static_cast<std::int64_t>(std::size(kCommonWords)))
          out += kCommonWords[i];
        else
          out += gen.Word();
      }
      return true;
    }
    for (std::int64_t i = 0; i < n; ++i) {
      if (i) out += "\n\n";
      // Only the first paragraph is the fixed one; every later paragraph is generated.
      std::string p = (common && i == 0) ? std::string(kCommonParagraph) : gen.Paragraph();
      if (method == 'p')
        out += "<p>" + p + "</p>";
      else
        out += p;
    }
    return true;
  }
};

Result<NodePtr> ParseLorem(Parser& p, TagCall& tag) {
  auto node = std::make_unique<LoremNode>();
  TokenCursor& c = tag.args;
  // A first token that is not one of the option words is parsed as the count expression.
  if (!c.AtEnd() &&
      !(c.Peek().kind == TokKind::kIdent && (c.Peek().text == "w" || c.Peek().text == "p" ||
                                             c.Peek().text == "b" || c.Peek().text == "random"))) {
    auto e = ParsePostfix(c);
    if (!e) return e.error();
    node->count = std::move(e).value();
  }
  // The accepted order is count, then method letter, then random; anything left over fails
  // ExpectEnd.
  if (c.Peek().IsWord("w") || c.Peek().IsWord("p") || c.Peek().IsWord("b"))
    node->method = c.Next().text[0];
  if (c.AcceptWord("random")) node->common = false;
  if (Status s = c.ExpectEnd("'lorem' tag"); !s) return s.error();
  return NodePtr(std::move(node));
}

}  // namespace

void RegisterLoremTag(TagTable& t) {
  t["lorem"] = ParseLorem;
}

}  // namespace tmpl
