/*
 * Turns one line into a Statement, looking one token ahead. ParseStatement runs the lexer first
 * and passes its error and column on; otherwise a Parser walks the tokens. ParseStatementTokens
 * settles the kind from the marks after the object and the member, with ParseArguments and
 * ParseValue filling in the values. Run then allows one semicolon and demands the end of the line.
 * The steps share pos_ and result_, where the first error is kept, and ok is set only after
 * everything has passed.
 */
#include "tools/console/StatementParser.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "tools/console/StatementLexer.h"

namespace console {
namespace {

const char kObjectName[] = "plugin";

// An End token has no text to quote, and a string is named by its kind without its contents.
std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::End:
      return "the end of the line";
    case TokenKind::String:
      return "a string";
    default:
      return "'" + token.text + "'";
  }
}

// The kind matters too: a string literal "(" has the same text as the mark.
bool IsPunctuation(const Token& token, const char* mark) {
  return token.kind == TokenKind::Punctuation && token.text == mark;
}

// A number as written, negated when a minus sign stood before it.
ScriptValue NumberValue(const std::string& written, bool negative) {
  // A fraction or exponent makes a Double even when the value is whole: 1.0 and 1e3 are Doubles,
  // 1000 is an Int32.
  const bool whole = written.find_first_of(".eE") == std::string::npos;
  if (whole) {
    // strtoll sets errno on overflow but does not clear it on success, so an old error would turn
    // a small number into a Double.
    errno = 0;
    const long long n = std::strtoll(written.c_str(), nullptr, 10);
    // Negated before the range check because the negative side reaches one further: -2147483648 is
    // an Int32, 2147483648 a Double.
    const long long signedValue = negative ? -n : n;
    if (errno == 0 && signedValue >= std::numeric_limits<int32_t>::min() &&
        signedValue <= std::numeric_limits<int32_t>::max()) {
      return ScriptValue::Int32(static_cast<int32_t>(signedValue));
    }
  }
  // strtod follows the C locale here: the console never sets another.
  const double d = std::strtod(written.c_str(), nullptr);
  return ScriptValue::Double(negative ? -d : d);
}

// The tokens must end with an End token, which Peek and Next rely on to stay in range.
// ParseStatement ensures it by passing on only what was read without an error.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  ParseResult Run() {
    ParseStatementTokens();
    if (!result_.error.empty()) return result_;
    if (IsPunctuation(Peek(), ";")) Next();
    if (Peek().kind != TokenKind::End)
      return Fail("unexpected " + Describe(Peek()) + " after the statement", Peek());
    result_.ok = true;
    return result_;
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  // The reference stays valid after later calls, since tokens_ does not change while parsing.
  const Token& Next() {
    const Token& token = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;  // the End token is never passed
    return token;
  }

  // Keeps the first error, the one nearest to the cause; a later call changes nothing.
  ParseResult& Fail(const std::string& message, const Token& at) {
    if (result_.error.empty()) {
      result_.error = message;
      result_.column = at.column;
    }
    return result_;
  }

  void ParseStatementTokens() {
    const Token& object = Next();
    if (object.kind != TokenKind::Name || object.text != kObjectName) {
      Fail(std::string("a statement starts with ") + kObjectName + ", the plug-in object; found " +
               Describe(object),
           object);
      return;
    }
    Statement& s = result_.statement;
    // A parenthesis right after the object calls the object itself, so member stays empty.
    if (IsPunctuation(Peek(), "(")) {
      s.kind = StatementKind::DefaultCall;
      Next();
      ParseArguments(&s.arguments);
      return;
    }
    if (!IsPunctuation(Peek(), ".")) {
      Fail("expected '.' and a method or property name after " + std::string(kObjectName) +
               ", found " + Describe(Peek()),
           Peek());
      return;
    }
    Next();
    // Any name will do here, even true or null: those words have a meaning only in ParseValue.
    const Token& member = Next();
    if (member.kind != TokenKind::Name) {
      Fail("expected a method or property name after '.', found " + Describe(member), member);
      return;
    }
    s.member = member.text;
    // The mark after the name decides: ( makes a call, = a write. Anything else makes a read, and
    // Run rejects whatever does not belong after it.
    if (IsPunctuation(Peek(), "(")) {
      s.kind = StatementKind::MethodCall;
      Next();
      ParseArguments(&s.arguments);
    } else if (IsPunctuation(Peek(), "=")) {
      s.kind = StatementKind::PropertyWrite;
      Next();
      // The returned flag is not needed: a failure is in result_.error, which Run looks at next.
      ParseValue(&s.value);
    } else {
      s.kind = StatementKind::PropertyRead;
    }
  }

  // After the opening parenthesis: values separated by commas, then ')'.
  void ParseArguments(std::vector<ScriptValue>* arguments) {
    // The empty list is settled before the loop, which demands a value each time round. That is
    // why a trailing comma, as in (1,), is an error.
    if (IsPunctuation(Peek(), ")")) {
      Next();
      return;
    }
    while (true) {
      ScriptValue value;
      if (!ParseValue(&value)) return;
      arguments->push_back(value);
      const Token& after = Peek();
      if (IsPunctuation(after, ",")) {
        Next();
        continue;
      }
      if (IsPunctuation(after, ")")) {
        Next();
        return;
      }
      // Reported at the column of the line's end, where the parenthesis is missing.
      if (after.kind == TokenKind::End) {
        Fail("missing ')' after the arguments", after);
      } else {
        Fail("expected ',' or ')' after an argument, found " + Describe(after), after);
      }
      return;
    }
  }

  // Consumes one token, or two when a minus sign comes first. On failure it has recorded the error
  // and left *value alone.
  bool ParseValue(ScriptValue* value) {
    const Token& token = Next();
    if (token.kind == TokenKind::String) {
      *value = ScriptValue::String(token.text);
      return true;
    }
    if (token.kind == TokenKind::Number) {
      *value = NumberValue(token.text, false);
      return true;
    }
    // The lexer gives the sign as a mark of its own, so it is joined to the number here. Only a
    // number may follow: --1 and -true fail.
    if (IsPunctuation(token, "-")) {
      const Token& number = Next();
      if (number.kind == TokenKind::Number) {
        *value = NumberValue(number.text, true);
        return true;
      }
      Fail("expected a number after '-', found " + Describe(number), number);
      return false;
    }
    if (token.kind == TokenKind::Name) {
      // Matched by exact case, and only for Name tokens: "true" in quotes has become a String
      // above. Other names fall through to the error.
      if (token.text == "true" || token.text == "false") {
        *value = ScriptValue::Boolean(token.text == "true");
        return true;
      }
      if (token.text == "null") {
        *value = ScriptValue::Null();
        return true;
      }
      if (token.text == "undefined") {
        *value = ScriptValue::Undefined();
        return true;
      }
    }
    Fail("expected a value (a string, a number, true, false, null or undefined), found " +
             Describe(token),
         token);
    return false;
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  ParseResult result_;
};

}  // namespace

ParseResult ParseStatement(const std::string& line) {
  LexResult lexed = SplitStatement(line);
  // Tokens read before a lexer error are dropped, so no half-read line is parsed.
  if (!lexed.error.empty()) {
    ParseResult failed;
    failed.error = lexed.error;
    failed.column = lexed.errorColumn;
    return failed;
  }
  return Parser(std::move(lexed.tokens)).Run();
}

}  // namespace console
