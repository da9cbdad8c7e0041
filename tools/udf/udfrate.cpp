// The rate-expression parser: tokens, then recursive descent with the usual
// precedence (sum < product < unary sign < power), right-associative "^".
//
//   sum     = product { ("+" | "-") product }
//   product = unary { ("*" | "/") unary }
//   unary   = ("+" | "-") unary | power
//   power   = primary [ "^" unary ]
//   primary = number | symbol | function "(" sum ")" | "(" sum ")"

#include <cctype>
#include <cstdlib>

#include "model/userfunction.h"
#include "tools/udf/udfsyntax.h"

using namespace enzolt;

namespace {

// Parentheses and signs both recurse, so this bounds the call stack; "((-a))" uses three levels. A
// chain of "^" recurses too but is not counted here, only by countNode.
constexpr int MAX_NESTING = 256;  // levels of parentheses and signs

// The defaults matter: next() starts from a fresh Token, so running out of text leaves kind End
// with empty text.
struct Token {
    enum Kind { Number, Name, Operator, Open, Close, End, Bad };
    Kind kind = End;
    std::string text;
    int line = 0, column = 0;
};

// The cast is needed because std::isalpha is undefined for negative values, which a plain char may
// hold for bytes above 127.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Works with one token of lookahead. Each grammar method starts with tok_ on the first token of
// its construct and, on success, leaves tok_ on the first token after it. The first failure
// returns false through every level, so no state is restored after an error. The text is held by
// reference and must outlive the parser.
class RateParser {
  public:
    RateParser(const SourceText& text, const SourceChar& end, UdfError& err) : text_(text), end_(end), err_(err) {}

    // Parses the whole text into rate.
    bool parse(Expr& rate) {
        if (!next() || !sum(rate)) return false;
        // Catches leftovers after a complete expression: in "a b" the sum ends at b, which is
        // reported here.
        if (tok_.kind != Token::End)
            return fail("expected an operator (+ - * / ^) or the end of the rate, found " + found());
        return true;
    }

  private:
    const SourceText& text_;
    SourceChar end_;
    UdfError& err_;
    size_t pos_ = 0;
    int depth_ = 0;
    int operators_ = 0;  // operator, sign and function nodes made so far
    Token tok_;

    // Yields '\0' past the end, which is no digit, name character or operator, so the scanning
    // loops in next() stop there without their own bounds checks.
    char at(size_t i) const { return i < text_.size() ? text_[i].c : '\0'; }

    bool fail(const std::string& message) { return udfFail(err_, tok_.line, tok_.column, message); }

    // End must be tested first, since its text is empty. Bytes outside printable ASCII are shown
    // by code to keep the message readable.
    std::string found() const {
        if (tok_.kind == Token::End) return "the end of the rate";
        const unsigned char c = static_cast<unsigned char>(tok_.text[0]);
        if (tok_.kind == Token::Bad && (c < 32 || c > 126)) return "the character of code " + std::to_string(c);
        return "'" + tok_.text + "'";
    }

    // Reads the next token into tok_. Steps: skip blanks; note the position;
    // number (digits, point, exponent), name, or one-character token.
    bool next() {
        while (pos_ < text_.size() && (text_[pos_].c == ' ' || text_[pos_].c == '\t')) ++pos_;
        tok_ = Token();
        if (pos_ >= text_.size()) {
            tok_.line = end_.line;
            tok_.column = end_.column;
            return true;
        }
        tok_.line = text_[pos_].line;
        tok_.column = text_[pos_].column;
        const size_t start = pos_;
        char c = at(pos_);
        // A point starts a number only if a digit follows: ".5" and "5." are numbers, a lone "."
        // is a Bad token.
        if (isDigit(c) || (c == '.' && isDigit(at(pos_ + 1)))) {
            tok_.kind = Token::Number;
            while (isDigit(at(pos_))) ++pos_;
            if (at(pos_) == '.') ++pos_;
            while (isDigit(at(pos_))) ++pos_;
            // After a number an "e" is taken as an exponent and never as the start of a name, so
            // "2e" and "2exp(a)" fail here rather than splitting into two tokens.
            if (at(pos_) == 'e' || at(pos_) == 'E') {
                size_t e = pos_ + 1;
                if (at(e) == '+' || at(e) == '-') ++e;
                if (!isDigit(at(e))) {
                    collect(start, e);
                    return fail("expected digits in the exponent of the number '" + tok_.text + "'");
                }
                pos_ = e;
                while (isDigit(at(pos_))) ++pos_;
            }
        } else if (isNameStart(c)) {
            tok_.kind = Token::Name;
            while (isNameChar(at(pos_))) ++pos_;
        } else {
            ++pos_;
            if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^')
                tok_.kind = Token::Operator;
            else if (c == '(')
                tok_.kind = Token::Open;
            else if (c == ')')
                tok_.kind = Token::Close;
            else
                tok_.kind = Token::Bad;
        }
        collect(start, pos_);
        return true;
    }

    void collect(size_t from, size_t to) {
        tok_.text.clear();
        for (size_t i = from; i < to && i < text_.size(); ++i) tok_.text += text_[i].c;
    }

    bool isOperator(char op) const { return tok_.kind == Token::Operator && tok_.text[0] == op; }

    static void place(Expr& e, const Token& t) {
        e.line = t.line;
        e.column = t.column;
    }

    // Combines left and right into a binary node of operator op at token t.
    static void combine(Expr& left, char op, const Token& t, Expr&& right) {
        // Built in a separate node because left is both an operand and the result; it must be
        // moved into args before being overwritten.
        Expr node;
        node.kind = Expr::Binary;
        node.op = op;
        place(node, t);
        node.args.push_back(std::move(left));
        node.args.push_back(std::move(right));
        left = std::move(node);
    }

    // Counts one more node that cannot be shared; stops long before a tree
    // too large for a function (and too deep to take apart) is built.
    bool countNode(const Token& t) {
        // Numbers and symbols are not counted: "a+b*c" adds two. Callers count before parsing the
        // operand, so the limit stops the recursion as well as the tree.
        if (++operators_ <= UDF_MAXNODES - 2) return true;  // with node 0 and a leaf: too many
        return udfFail(err_, t.line, t.column,
                       "the rate needs more than " + std::to_string(UDF_MAXNODES) + " nodes; at most " +
                           std::to_string(UDF_MAXNODES) + " are allowed");
    }

    // Level 256 passes and 257 fails. Callers lower depth_ again once the construct is parsed, so
    // "(a)+(b)" reaches depth 1, not 2.
    bool enter() {
        if (++depth_ > MAX_NESTING)
            return fail("the rate is nested too deeply (more than " + std::to_string(MAX_NESTING) +
                        " levels of parentheses and signs)");
        return true;
    }

    bool sum(Expr& e) {
        if (!product(e)) return false;
        while (isOperator('+') || isOperator('-')) {
            // A copy, because next() overwrites tok_ while the operator's position is still needed
            // for the new node.
            Token op = tok_;
            Expr right;
            if (!countNode(op) || !next() || !product(right)) return false;
            // The tree so far becomes the left operand, which makes the operators
            // left-associative: "a-b-c" is (a-b)-c.
            combine(e, op.text[0], op, std::move(right));
        }
        return true;
    }

    bool product(Expr& e) {
        if (!unary(e)) return false;
        while (isOperator('*') || isOperator('/')) {
            Token op = tok_;
            Expr right;
            if (!countNode(op) || !next() || !unary(right)) return false;
            combine(e, op.text[0], op, std::move(right));
        }
        return true;
    }

    // The operand goes back through unary and then power, so "-a^2" is -(a^2) and "--a" is
    // accepted.
    bool unary(Expr& e) {
        if (!isOperator('+') && !isOperator('-')) return power(e);
        if (!enter()) return false;
        Token op = tok_;
        Expr arg;
        // A plus sign also becomes a Unary node but is not counted; only the nesting limit bounds
        // a run of them.
        if ((op.text[0] == '-' && !countNode(op)) || !next() || !unary(arg)) return false;
        --depth_;
        e = Expr();
        e.kind = Expr::Unary;
        e.op = op.text[0];
        place(e, op);
        e.args.push_back(std::move(arg));
        return true;
    }

    bool power(Expr& e) {
        if (!primary(e)) return false;
        if (!isOperator('^')) return true;
        Token op = tok_;
        Expr right;
        // Reading the exponent with unary gives right associativity, "a^b^c" as a^(b^c), and
        // allows "a^-2" without parentheses.
        if (!countNode(op) || !next() || !unary(right)) return false;
        combine(e, '^', op, std::move(right));
        return true;
    }

    // "(" sum ")" after the opening parenthesis at token open.
    bool parenthesised(Expr& e, const Token& open) {
        if (!enter() || !next() || !sum(e)) return false;
        if (tok_.kind != Token::Close)
            return fail("expected ')' to close the '(' at line " + std::to_string(open.line) + ", column " +
                        std::to_string(open.column) + ", found " + found());
        --depth_;
        return next();
    }

    bool primary(Expr& e) {
        Token t = tok_;
        e = Expr();
        place(e, t);
        switch (t.kind) {
            case Token::Number:
                e.kind = Expr::Number;
                // No range check happens here: a literal such as 1e999 becomes infinity and still
                // parses.
                e.value = std::strtod(t.text.c_str(), nullptr);
                e.text = t.text;
                return next();
            case Token::Open:
                if (!parenthesised(e, t)) return false;
                return true;
            case Token::Name: {
                if (!next()) return false;
                // The token after a name decides its meaning. "k(a)" is therefore an unknown
                // function, not a product, and a bare "exp" is an error, not a symbol.
                if (tok_.kind != Token::Open) {
                    if (isUdfFunctionName(t.text))
                        return fail("expected '(' after the function name '" + t.text + "', found " + found());
                    e.kind = Expr::Symbol;
                    e.name = t.text;
                    return true;
                }
                if (!isUdfFunctionName(t.text))
                    return udfFail(err_, t.line, t.column,
                                   "unknown function '" + t.text + "' (the functions are exp, ln, log10, sin and cos)");
                Expr arg;
                if (!countNode(t) || !parenthesised(arg, tok_)) return false;
                e.kind = Expr::Call;
                e.name = t.text;
                place(e, t);
                e.args.push_back(std::move(arg));
                return true;
            }
            // Also reached by an empty rate, which is reported at the end position, and by a
            // misplaced "*", "/", "^" or ")".
            default: return fail("expected a number, a symbol, a function or '(', found " + found());
        }
    }
};

}  // namespace

bool udfFail(UdfError& err, int line, int column, const std::string& message) {
    err.line = line;
    err.column = column;
    err.message = message;
    return false;
}

// The match is exact and case-sensitive, so "Exp" counts as a symbol name. The unknown-function
// message in primary() spells out the same list and must change with it.
bool isUdfFunctionName(const std::string& name) {
    return name == "exp" || name == "ln" || name == "log10" || name == "sin" || name == "cos";
}

// Symbols are not checked against the declarations here. On failure rate may hold a partial tree.
bool parseRateExpression(const SourceText& text, const SourceChar& end, Expr& rate, UdfError& err) {
    RateParser parser(text, end, err);
    return parser.parse(rate);
}
