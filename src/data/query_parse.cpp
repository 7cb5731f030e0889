// The query language's parser: terms read from the text one at a time (each with its prefix,
// operator and value), and the tree of and, or, not and brackets built over them by recursive
// descent. Every error names what is accepted instead.
#include <cstdlib>
#include <cstring>

#include "data/query.h"
#include "platform/ui/entry_field.h"

namespace query {

namespace {

// What a prefix's value is.
enum class Kind : uint8_t { Text, Code, Whole, Money, Gain, Date };

// One row of the prefix table. The sample is quoted back in error messages as a working example,
// so it has to be a value the field itself accepts.
struct Prefix {
  std::string_view name;
  Field field;
  Kind kind;
  std::string_view sample;  // a value for the examples of an error
};

// The order here is the order prefix_list() and prefixes() give. Names must be lower case, because
// find_prefix() lower-cases the typed name and not these. dup has no row: it takes no value, and
// next() and field_term() deal with it by name.
constexpr Prefix kPrefixes[] = {
    {"name", Field::Name, Kind::Text, "SMITH"},
    {"last", Field::Last, Kind::Text, "SMITH"},
    {"first", Field::First, Kind::Text, "JOHN"},
    {"team", Field::Team, Kind::Text, "CUBS"},
    {"cat", Field::Cat, Kind::Code, "B"},
    {"co", Field::Co, Kind::Text, "TOPPS"},
    {"no", Field::No, Kind::Text, "7"},
    {"grade", Field::Grade, Kind::Code, "MT"},
    {"loc", Field::Loc, Kind::Text, "SAFE"},
    {"note", Field::Note, Kind::Text, "ROOKIE"},
    {"year", Field::Year, Kind::Whole, "1987"},
    {"bought", Field::Bought, Kind::Whole, "1987"},
    {"value", Field::Value, Kind::Money, "50"},
    {"cost", Field::Cost, Kind::Money, "50"},
    {"gain", Field::Gain, Kind::Gain, "50"},
    {"change", Field::Change, Kind::Gain, "50"},
    {"since", Field::Since, Kind::Date, "2026-01-01"},
};

// The query starts at depth 0 and unary() refuses a bracket at depth 40, so forty nested brackets
// pass and the forty-first fails.
constexpr int kMaxDepth = 40;      // brackets inside one another
constexpr size_t kMaxTerms = 500;  // so that the query stays one the store can run
// Twelve digits and the two decimals make fourteen, far below what an int64_t holds, so
// read_number() needs no overflow test.
constexpr size_t kMaxDigits = 12;  // before the point; the fields hold far fewer

// Changes ASCII letters only, which is enough for comparing prefixes, or and dup; code page bytes
// above 127 pass through.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The cast to uint8_t keeps letters above 127 from arriving as negative numbers.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(platform::to_upper_cp437(static_cast<uint8_t>(c)));
  return out;
}

std::string trimmed_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The characters that end an unquoted word or value. value_as_term() and query_of_arguments() use
// the same test, so what they write is read back as one value.
bool ends_word(char c) {
  return c == ' ' || c == '(' || c == ')' || c == '"';
}
bool is_operator(char c) {
  return c == ':' || c == '=' || c == '<' || c == '>';
}

// Null for an unknown name; otherwise a pointer into the constant table, valid for the whole run.
const Prefix* find_prefix(std::string_view name) {
  const std::string l = lower(name);
  for (const Prefix& p : kPrefixes)
    if (p.name == l) return &p;
  return nullptr;
}

std::string prefix_list() {
  std::string out;
  for (const Prefix& p : kPrefixes) {
    if (!out.empty()) out += ' ';
    out += p.name;
  }
  return out;
}

// A number of the form the field takes: digits, and for money up to two decimals; with a minus
// where `minus` allows it. False when the text is not one.
bool read_number(std::string_view s, Kind kind, bool minus, int64_t& out) {
  // out is written only on success. The minus is taken off first, so a second one reaches the
  // digit test and fails, as does a minus with nothing after it.
  bool negative = false;
  if (minus && !s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  const size_t point = s.find('.');
  const std::string_view whole = s.substr(0, point);
  const std::string_view places = point == std::string_view::npos ? "" : s.substr(point + 1);
  // A point needs digits after it: 12. is refused, while .5 is accepted for money as fifty
  // hundredths.
  if (point != std::string_view::npos && (kind == Kind::Whole || places.empty())) return false;
  if (places.size() > 2 || whole.size() > kMaxDigits || (whole.empty() && places.empty()))
    return false;
  int64_t v = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Money is scaled by reading two decimals whether typed or not: 12.5 gives 12, then 125, then
  // 1250.
  if (kind != Kind::Whole) {
    for (size_t i = 0; i < 2; ++i) {
      const char c = i < places.size() ? places[i] : '0';
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
  }
  out = negative ? -v : v;
  return true;
}

Node term_node(Field field, Op op) {
  Node n;
  n.kind = Node::Kind::Term;
  n.field = field;
  n.op = op;
  return n;
}

// The tokens between the terms.
enum class Token : uint8_t { End, Open, Close, Minus, Or, Term };

// Recursive descent with one token of lookahead. next() loads token_, token_at_ and, for a term,
// term_; the tree methods expect the first token of their part to be loaded and leave the token
// after it loaded. An error turns the token into End, which makes the loops run out.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Parsed run() {
    Parsed out;
    next();
    // End straight away is the empty query, which keeps the default tree of kind All.
    if (!error_ && token_ != Token::End) {
      Node tree = disjunction(0);
      if (!error_ && token_ == Token::Close) fail(token_at_, "A ) without its (");
      if (!error_ && token_ != Token::End) fail(token_at_, "Cannot read the query here");
      if (!error_) out.tree = std::move(tree);
    }
    out.error = error_;
    if (error_) out.tree = Node{};
    return out;
  }

 private:
  // ---- the tree ----

  Node disjunction(int depth) {
    // Or binds weakest, so it is the outer level: a b or c becomes Or(And(a, b), c). Without an or
    // the single part is returned as it is, with no Or node around it.
    Node first = conjunction(depth);
    if (error_ || token_ != Token::Or) return first;
    Node any;
    any.kind = Node::Kind::Or;
    any.parts.push_back(std::move(first));
    while (!error_ && token_ == Token::Or) {
      const size_t at = token_at_;
      next();
      if (error_) break;
      // Checked here because conjunction() would turn an end or a closing bracket into an And
      // without parts. The error points at the or, not at what follows it.
      if (token_ == Token::End || token_ == Token::Close || token_ == Token::Or) {
        fail(at, kOrBetweenTerms);
        break;
      }
      any.parts.push_back(conjunction(depth));
    }
    return any;
  }

  Node conjunction(int depth) {
    // disjunction() has already refused a second or, so this one stands at the start of the query
    // or of a bracket.
    if (token_ == Token::Or) {
      fail(token_at_, kOrBetweenTerms);
      return {};
    }
    Node all;
    all.kind = Node::Kind::And;
    while (!error_ && token_ != Token::End && token_ != Token::Close && token_ != Token::Or)
      all.parts.push_back(unary(depth));
    // A single term is handed up without an And around it. The move is written out because an
    // element of a vector is not moved by return on its own.
    if (all.parts.size() == 1) return std::move(all.parts[0]);
    return all;
  }

  Node unary(int depth) {
    switch (token_) {
      case Token::Minus: {
        // The position of the minus is kept, since reading on overwrites token_at_.
        const size_t at = token_at_;
        next_after_minus();
        if (error_) return {};
        if (token_ == Token::End || token_ == Token::Close) {
          fail(at, "A term must follow -, as in -dup or -loc:SAFE");
          return {};
        }
        Node no;
        no.kind = Node::Kind::Not;
        // Recursing into unary() makes the minus bind to the next term or bracket alone: -a b is
        // And(Not(a), b), and --dup is a Not inside a Not.
        no.parts.push_back(unary(depth));
        return no;
      }
      case Token::Open: {
        const size_t at = token_at_;
        if (depth >= kMaxDepth) {
          fail(at, "Too many brackets inside one another");
          return {};
        }
        next();
        if (error_) return {};
        if (token_ == Token::Close) {
          fail(at, "Nothing inside the brackets ( )");
          return {};
        }
        if (token_ == Token::End) {
          fail(at, "A bracket is left open: close it with )");
          return {};
        }
        Node inside = disjunction(depth + 1);
        if (error_) return {};
        // disjunction() stops at a closing bracket or at the end; the end means this bracket was
        // left open, and the error points to where it opened.
        if (token_ != Token::Close) {
          fail(at, "A bracket is left open: close it with )");
          return {};
        }
        next();
        return inside;
      }
      case Token::Term: {
        // The term must be taken before next(), which puts the following term into the same term_.
        Node t = std::move(term_);
        next();
        return t;
      }
      default:
        fail(token_at_, "Cannot read the query here");
        return {};
    }
  }

  // ---- the tokens ----

  void fail(size_t at, std::string message) {
    // The first error is the one kept; later ones would be consequences of it.
    if (!error_) error_ = Error{std::move(message), at};
    token_ = Token::End;
  }

  void skip_blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }

  // After a minus the next token must touch it: `- dup` is a mistake, not a negation.
  void next_after_minus() {
    // End serves here as a signal to unary(), which reports the error; nothing has been consumed.
    if (i_ >= s_.size() || s_[i_] == ' ' || s_[i_] == ')') {
      token_ = Token::End;
      return;
    }
    next();
    if (token_ == Token::Or) {  // -or: the word OR, negated
      // token_at_ is where the word begins, so these two characters are the or as typed.
      term_ = word(upper(s_.substr(token_at_, 2)));
      token_ = Token::Term;
    }
  }

  // Reads one token from i_. A minus is a token only where a token begins, so a hyphen inside a
  // word, as in a-b, stays part of the word.
  void next() {
    skip_blanks();
    token_at_ = i_;
    if (i_ >= s_.size()) {
      token_ = Token::End;
      return;
    }
    const char c = s_[i_];
    if (c == '(' || c == ')') {
      ++i_;
      token_ = c == '(' ? Token::Open : Token::Close;
      return;
    }
    if (c == '-') {
      ++i_;
      token_ = Token::Minus;
      return;
    }
    if (++terms_ > kMaxTerms) {
      fail(token_at_, "A query has at most " + std::to_string(kMaxTerms) + " terms");
      return;
    }
    // Set before the term is read, so the branches below need only fill term_; fail() changes it
    // to End, and the word or changes it to Or.
    token_ = Token::Term;
    if (c == '"') {
      std::string text;
      if (!quoted(text)) return;
      // A quoted text goes straight to a word term, past the tests for or and dup; that is how
      // those two words are searched for.
      term_ = word(upper(text));
      return;
    }
    const size_t start = i_;
    while (i_ < s_.size() && !ends_word(s_[i_]) && !is_operator(s_[i_])) ++i_;
    const std::string_view bare = s_.substr(start, i_ - start);
    if (i_ < s_.size() && is_operator(s_[i_])) {
      if (bare.empty()) {
        fail(start, std::string("A term cannot begin with ") + s_[i_] + "; put a text in quotes");
        return;
      }
      field_term(bare);
      return;
    }
    if (i_ < s_.size() && s_[i_] == '"') {
      fail(start, "A quote inside a word: put the whole word in quotes");
      return;
    }
    if (i_ < s_.size() && s_[i_] == '(') {
      fail(start, "Put a word that holds a bracket in quotes, or a blank before the bracket");
      return;
    }
    const std::string l = lower(bare);
    if (l == "or") {
      token_ = Token::Or;
    } else if (l == "dup") {
      term_ = term_node(Field::Dup, Op::Equal);
    } else {
      term_ = word(upper(bare));
    }
  }

  // The text must already be in upper case; the callers see to that.
  static Node word(std::string text) {
    Node n = term_node(Field::Word, Op::Contains);
    n.text = std::move(text);
    return n;
  }

  // A quoted text from the quote at i_; false (with the error) when it is not closed or runs
  // into the next word.
  bool quoted(std::string& text) {
    const size_t start = i_++;
    for (;;) {
      if (i_ >= s_.size()) {
        fail(start, "A quote is left open: close it with \"");
        return false;
      }
      if (s_[i_] == '"') {
        // The doubled quote must be tested before the closing one, or the text would end at its
        // first half. """A""" reads as "A" with its quotes.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
          text += '"';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      text += s_[i_++];
    }
    if (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '(' && s_[i_] != ')') {
      fail(start, "Leave a blank after the closing quote");
      return false;
    }
    return true;
  }

  // prefix, operator and value, from the operator at i_.
  void field_term(std::string_view name) {
    // Errors of a field term point to its prefix, wherever in the term the trouble lies.
    const size_t start = token_at_;
    if (lower(name) == "dup") {
      fail(start, "dup takes no value: write dup, or -dup for the cards held once");
      return;
    }
    const Prefix* p = find_prefix(name);
    if (p == nullptr) {
      fail(start, "Unknown field " + upper(name) + "; fields: " + prefix_list());
      return;
    }
    // The operator.
    std::string op(1, s_[i_++]);
    // Only < and > can be followed by =. After : or = a further = stays in the value and is
    // refused below as an operator character.
    if ((op == "<" || op == ">") && i_ < s_.size() && s_[i_] == '=') op += s_[i_++];
    // The value.
    std::string value;
    // Tells loc="" (a search for a blank) from loc= (a value forgotten); both leave value empty.
    bool was_quoted = false;
    if (i_ < s_.size() && s_[i_] == '"') {
      if (!quoted(value)) return;
      was_quoted = true;
    } else {
      const size_t v = i_;
      while (i_ < s_.size() && !ends_word(s_[i_])) ++i_;
      value = std::string(s_.substr(v, i_ - v));
      if (i_ < s_.size() && s_[i_] == '"') {
        fail(start, "A quote inside a value: put the whole value in quotes");
        return;
      }
      if (i_ < s_.size() && s_[i_] == '(') {
        fail(start, "Put a value that holds a bracket in quotes");
        return;
      }
      for (char c : value)
        if (is_operator(c)) {
          fail(start, "Put a value that holds : < > or = in quotes");
          return;
        }
    }
    const std::string shown = std::string(p->name) + op;
    if (value.empty() && !was_quoted) {
      fail(start, shown + " needs a value" +
                      (p->kind == Kind::Text || p->kind == Kind::Code
                           ? "; " + std::string(p->name) + "=\"\" finds a blank one"
                           : ""));
      return;
    }
    // Quotes make no difference to numbers and dates: year="1987" is the same as year:1987 with
    // the = sign, and year="" fails as a number.
    switch (p->kind) {
      case Kind::Text:
      case Kind::Code:
        text_term(*p, op, std::move(value), start);
        return;
      case Kind::Whole:
      case Kind::Money:
      case Kind::Gain:
        number_term(*p, op, value, start);
        return;
      case Kind::Date:
        date_term(*p, op, value, start);
        return;
    }
  }

  void date_term(const Prefix& p, const std::string& op, const std::string& value, size_t start) {
    const std::string name(p.name);
    if (op != ":" || !is_iso_date(value)) {
      fail(start,
           name + " takes a date as YYYY-MM-DD, as in " + name + ":" + std::string(p.sample));
      return;
    }
    // since_ covers the whole query, brackets and negated parts included. The same date may be
    // repeated; a different one is refused.
    if (!since_.empty() && since_ != value) {
      fail(start, "since: names one date a query");
      return;
    }
    since_ = value;
    term_ = term_node(p.field, Op::Equal);
    term_.text = value;
  }

  void text_term(const Prefix& p, const std::string& op, std::string value, size_t start) {
    const std::string name(p.name), sample(p.sample);
    if (op != ":" && op != "=") {
      fail(start, name + " takes : or =, as in " + name + ":" + sample + ", " + name + "=" +
                      sample + " or " + name + "=\"\"");
      return;
    }
    term_ = term_node(p.field, op == ":" ? Op::Contains : Op::Equal);
    // An exact text loses its trailing blanks. A contained one keeps them, so loc:"BOX " asks for
    // the blank too.
    term_.text = upper(op == "=" ? trimmed_right(std::move(value)) : std::move(value));
  }

  void number_term(const Prefix& p, const std::string& op, const std::string& value, size_t start) {
    const std::string name(p.name);
    // gain and change are amounts as well, so from here on they are read and scaled as money.
    const Kind kind = p.kind == Kind::Whole ? Kind::Whole : Kind::Money;
    const std::string sample(p.sample);
    const std::string sample2 = kind == Kind::Whole ? "1990" : "100";
    const std::string what =
        kind == Kind::Whole ? " takes a whole number"
                            : " takes an amount such as 50 or 12.50, without a thousands comma";
    if (op == ":") {
      if (p.kind == Kind::Gain) {
        fail(start, name + " takes > >= < <= or =, as in " + name + ">0 or " + name + "<-10");
        return;
      }
      // N, N-M, N-, -M.
      const size_t dash = value.find('-');
      // Split at the first dash. Without one both ends are the same, so year:1985 is the range
      // 1985 to 1985; with 1985-1990-2000 the high part is 1990-2000, which is no number. A
      // leading dash leaves low empty, so after : it cannot mean a negative amount.
      const std::string low = value.substr(0, dash);
      const std::string high = dash == std::string::npos ? low : value.substr(dash + 1);
      Node n = term_node(p.field, Op::Range);
      int64_t v = 0;
      // A dash alone has no end on either side and is refused.
      bool ok = !(low.empty() && high.empty());
      if (ok && !low.empty()) {
        ok = read_number(low, kind, false, v);
        n.low = v;
      }
      if (ok && !high.empty()) {
        ok = read_number(high, kind, false, v);
        n.high = v;
      }
      if (!ok) {
        fail(start, name + what + ": " + name + ":" + sample + ", " + name + ":" + sample + "-" +
                        sample2 + ", " + name + ">=" + sample);
        return;
      }
      // Equal ends are allowed; a single number relies on that.
      if (n.low && n.high && *n.low > *n.high) {
        fail(start, name + ":" + value + " runs backwards: write the lower number first");
        return;
      }
      term_ = std::move(n);
      return;
    }
    int64_t v = 0;
    if (!read_number(value, kind, true, v)) {
      fail(start, name + what + ": " + name + op + sample);
      return;
    }
    static const std::pair<std::string_view, Op> kOps[] = {{"=", Op::Equal},
                                                           {"<", Op::Less},
                                                           {"<=", Op::LessOrEqual},
                                                           {">", Op::Greater},
                                                           {">=", Op::GreaterOrEqual}};
    // The colon has been dealt with above, so op is one of these five signs. low is set after the
    // loop because term_node() replaces the whole term.
    for (auto [sign, o] : kOps)
      if (sign == op) term_ = term_node(p.field, o);
    term_.low = v;
  }

  static constexpr const char* kOrBetweenTerms =
      "or goes between two terms, as in loc:BOX or loc:SAFE (\"OR\" searches for OR)";

  // A view of the caller's text, which must outlive the parser. The result does not depend on it:
  // terms and errors hold their own strings.
  std::string_view s_;
  size_t i_ = 0;
  Token token_ = Token::End;
  size_t token_at_ = 0;
  Node term_;
  size_t terms_ = 0;
  std::string since_;  // the date of the since: term met
  std::optional<Error> error_;
};

}  // namespace

// A new Parser for each call, so the term count and the since: date start afresh.
Parsed parse(std::string_view cp437) {
  return Parser(cp437).run();
}

const std::vector<std::string_view>& prefixes() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const Prefix& p : kPrefixes) v.push_back(p.name);
    return v;
  }();
  return names;
}

namespace {

// A value as a term writes it: as it is where nothing in it would be read otherwise, else in
// quotes with each quote doubled.
std::string value_as_term(std::string_view value) {
  // An empty value is not plain: it has to be written as "" or the term would be refused for
  // lacking a value.
  bool plain = !value.empty();
  for (char c : value)
    if (ends_word(c) || is_operator(c)) plain = false;
  if (plain) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::string exact_term(std::string_view prefix, std::string_view value) {
  std::string v(value);
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return std::string(prefix) + "=" + value_as_term(v);
}

std::string query_of_arguments(const std::vector<std::string>& arguments) {
  std::string out;
  for (const std::string& a : arguments) {
    if (!out.empty()) out += ' ';
    if (a.find('"') != std::string::npos || a.find(' ') == std::string::npos) {
      out += a;
      continue;
    }
    // A blank inside: the value after the prefix and operator (or the whole word, after a
    // minus) goes in quotes.
    std::string_view rest(a);
    // Minuses are written outside the quotes, where they still negate; inside they would be part
    // of the text.
    while (!rest.empty() && rest[0] == '-') {
      out += '-';
      rest.remove_prefix(1);
    }
    size_t op = 0;
    while (op < rest.size() && !ends_word(rest[op]) && !is_operator(rest[op])) ++op;
    // Split only after a known prefix. xyz:A B has none, so the whole argument becomes one quoted
    // text.
    if (op > 0 && op < rest.size() && is_operator(rest[op]) && find_prefix(rest.substr(0, op))) {
      size_t v = op + 1;
      // Steps over the second character of >= or <=, so value>=1 0 becomes value>="1 0" and the
      // sign stays out of the quotes.
      if (v < rest.size() && rest[v] == '=' && (rest[op] == '<' || rest[op] == '>')) ++v;
      out += std::string(rest.substr(0, v));
      rest.remove_prefix(v);
    }
    out += value_as_term(rest);
  }
  return out;
}

}  // namespace query
