// The infix parser: tokens, then recursive descent with the usual precedence,
// right-associative "^". The arithmetic form:
//
//   sum     = product { ("+" | "-") product }
//   product = unary { ("*" | "/") unary }
//   unary   = ("+" | "-") unary | power
//   power   = primary [ "^" unary ]
//   primary = number | name | function "(" sum ")" | "(" sum ")"
//
// With logic on, an expression is a disjunction and parentheses hold one:
//
//   disj    = conj { "or" conj }
//   conj    = neg { "and" neg }
//   neg     = "not" neg | compare
//   compare = sum [ ("<" | ">" | "<=" | ">=" | "==" | "!=") sum ]

#include "model/infix.h"

#include <cctype>
#include <cstdlib>

#include "model/userfunction.h"

namespace enzolt {

namespace {

// This bounds the recursion of the parser: 256 open levels pass and the 257th fails. Function
// calls count too, as their argument goes through parenthesised.
constexpr int MAX_NESTING = 256;  // levels of parentheses, signs and "not"

struct Token {
    enum Kind { Number, Name, Operator, Compare, Open, Close, End, Bad };
    Kind kind = End;
    std::string text;
    int line = 0, column = 0;
};

// The casts keep a negative char out of the ctype functions, for which it would be undefined
// behaviour.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isQualifiedChar(char c) { return isNameChar(c) || c == ':' || c == '\''; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The operator code of a comparison token, 0 for none.
char comparisonCode(const std::string& t) {
    if (t == "<") return OP_LESS;
    if (t == ">") return OP_GREATER;
    if (t == "<=") return OP_LESS_EQUAL;
    if (t == ">=") return OP_GREATER_EQUAL;
    if (t == "==") return OP_EQUAL;
    if (t == "!=") return OP_NOT_EQUAL;
    return 0;
}

// Works with one token of lookahead: next loads tok_, and each rule starts with tok_ on its first
// token and ends with tok_ just past its last. Rules call the next tighter one for their operands,
// which is what gives precedence. On failure err_ is filled and callers pass false up at once, so
// the first message survives. An instance serves one parse, since pos_, depth_ and operators_ are
// not reset.
class Parser {
  public:
    Parser(const SourceText& text, const SourceChar& end, const InfixSyntax& syntax, InfixError& err)
        : text_(text), end_(end), syntax_(syntax), err_(err), what_(syntax.what) {}

    // Parses the whole text into tree.
    bool parse(Expr& tree) {
        if (!next() || !top(tree)) return false;
        // A rule stops at a token it cannot use, so the second number of "2 3" or the ')' of "a )"
        // ends up here and is refused.
        if (tok_.kind != Token::End) {
            if (syntax_.logic) return fail("expected an operator or the end of the " + what_ + ", found " + found());
            return fail("expected an operator (+ - * / ^) or the end of the " + what_ + ", found " + found());
        }
        return true;
    }

  private:
    const SourceText& text_;
    SourceChar end_;
    const InfixSyntax& syntax_;
    InfixError& err_;
    std::string what_;
    size_t pos_ = 0;
    // Open levels, counted up by enter and down after a level succeeds; a failure ends the parse,
    // so it need not restore the count.
    int depth_ = 0;
    int operators_ = 0;  // operator, sign and function nodes made so far
    Token tok_;

    // The '\0' past the end lets callers look one or two characters ahead without a bounds test.
    char at(size_t i) const { return i < text_.size() ? text_[i].c : '\0'; }

    bool fail(const std::string& message) { return infixFail(err_, tok_.line, tok_.column, message); }

    std::string found() const {
        if (tok_.kind == Token::End) return "the end of the " + what_;
        const unsigned char c = static_cast<unsigned char>(tok_.text[0]);
        if (tok_.kind == Token::Bad && (c < 32 || c > 126)) return "the character of code " + std::to_string(c);
        return "'" + tok_.text + "'";
    }

    // Digits, point, exponent from pos_; false on an exponent without digits.
    bool number(size_t start) {
        tok_.kind = Token::Number;
        while (isDigit(at(pos_))) ++pos_;
        if (at(pos_) == '.') ++pos_;
        while (isDigit(at(pos_))) ++pos_;
        if (at(pos_) == 'e' || at(pos_) == 'E') {
            // Looks ahead with e and leaves pos_ alone until a digit is seen. For "2e+" no digit
            // follows, and the message quotes the number up to the sign.
            size_t e = pos_ + 1;
            if (at(e) == '+' || at(e) == '-') ++e;
            if (!isDigit(at(e))) {
                collect(start, e);
                return fail("expected digits in the exponent of the number '" + tok_.text + "'");
            }
            pos_ = e;
            while (isDigit(at(pos_))) ++pos_;
        }
        return true;
    }

    // A name in double quotes (qualified names only): the text between them.
    bool quotedName(size_t start) {
        // There is no escape: the name runs to the next quote, with blanks and operators inside
        // kept as they are.
        size_t close = start + 1;
        while (close < text_.size() && text_[close].c != '"') ++close;
        if (close >= text_.size()) {
            collect(start, close);
            return fail("the quoted name " + tok_.text + " has no closing '\"'");
        }
        tok_.kind = Token::Name;
        collect(start + 1, close);
        pos_ = close + 1;
        return true;
    }

    // One- or two-character comparison at pos_ (logic on); false when none.
    bool comparison() {
        const char c = at(pos_), d = at(pos_ + 1);
        const bool two = d == '=' && (c == '<' || c == '>' || c == '=' || c == '!');
        // A lone '=' or '!' is no comparison and becomes a Bad token in next.
        if (!two && c != '<' && c != '>') return false;
        tok_.kind = Token::Compare;
        pos_ += two ? 2 : 1;
        return true;
    }

    // Reads the next token into tok_. Steps: skip blanks; note the position;
    // number (digits, point, exponent), name, comparison, or one-character token.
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
        const char c = at(pos_);
        if (isDigit(c) || (c == '.' && isDigit(at(pos_ + 1)))) {
            if (!number(start)) return false;
        } else if (isNameStart(c)) {
            tok_.kind = Token::Name;
            while (syntax_.qualified ? isQualifiedChar(at(pos_)) : isNameChar(at(pos_))) ++pos_;
        } else if (syntax_.qualified && c == '"') {
            // Returns here because the collect below would put the quotes into the name.
            return quotedName(start);
        } else if (!(syntax_.logic && comparison())) {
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
    // With logic off, "and", "or" and "not" are ordinary names.
    bool isKeyword(const char* word) const { return syntax_.logic && tok_.kind == Token::Name && tok_.text == word; }

    static void place(Expr& e, const Token& t) {
        e.line = t.line;
        e.column = t.column;
    }

    // Combines left and right into a binary node of operator op at token t.
    static void combine(Expr& left, char op, const Token& t, Expr&& right) {
        // left is moved into the new node before the node replaces it; in the loops this groups to
        // the left, so "a - b - c" becomes (a - b) - c.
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
        // Leaves, parentheses and unary plus are not counted. depth_ cannot replace this count: "a
        // + a + a" opens no level, yet the tree grows one level deeper with each operator.
        if (++operators_ <= UDF_MAXNODES - 2) return true;  // with node 0 and a leaf: too many
        return infixFail(err_, t.line, t.column,
                         "the " + what_ + " needs more than " + std::to_string(UDF_MAXNODES) + " nodes; at most " +
                             std::to_string(UDF_MAXNODES) + " are allowed");
    }

    bool enter() {
        if (++depth_ > MAX_NESTING)
            return fail("the " + what_ + " is nested too deeply (more than " + std::to_string(MAX_NESTING) +
                        " levels of parentheses and signs)");
        return true;
    }

    // The expression that a whole text or a parenthesis holds.
    bool top(Expr& e) { return syntax_.logic ? disjunction(e) : sum(e); }

    // Reads whole conjunctions as operands, so "a or b and c" groups as a or (b and c).
    bool disjunction(Expr& e) {
        if (!conjunction(e)) return false;
        while (isKeyword("or")) {
            // Kept as a copy because next overwrites tok_; the node is placed at the operator, not
            // at its operand.
            Token op = tok_;
            Expr right;
            if (!countNode(op) || !next() || !conjunction(right)) return false;
            combine(e, OP_OR, op, std::move(right));
        }
        return true;
    }

    bool conjunction(Expr& e) {
        if (!negation(e)) return false;
        while (isKeyword("and")) {
            Token op = tok_;
            Expr right;
            if (!countNode(op) || !next() || !negation(right)) return false;
            combine(e, OP_AND, op, std::move(right));
        }
        return true;
    }

    // Sits above compare, so "not a < b" negates the whole comparison. "not not a" recurses and
    // uses a level for each "not".
    bool negation(Expr& e) {
        if (!isKeyword("not")) return compare(e);
        if (!enter()) return false;
        Token op = tok_;
        Expr arg;
        if (!countNode(op) || !next() || !negation(arg)) return false;
        --depth_;
        e = Expr();
        e.kind = Expr::Unary;
        e.op = OP_NOT;
        place(e, op);
        e.args.push_back(std::move(arg));
        return true;
    }

    // Takes one comparison at most: in "a < b < c" the second < is left in tok_ and refused
    // further up.
    bool compare(Expr& e) {
        if (!sum(e)) return false;
        if (tok_.kind != Token::Compare) return true;
        Token op = tok_;
        Expr right;
        if (!countNode(op) || !next() || !sum(right)) return false;
        combine(e, comparisonCode(op.text), op, std::move(right));
        return true;
    }

    bool sum(Expr& e) {
        if (!product(e)) return false;
        while (isOperator('+') || isOperator('-')) {
            Token op = tok_;
            Expr right;
            if (!countNode(op) || !next() || !product(right)) return false;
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

    // The operand is another unary and so reaches power: -2^2 is read as -(2^2) = -4.
    bool unary(Expr& e) {
        if (!isOperator('+') && !isOperator('-')) return power(e);
        if (!enter()) return false;
        Token op = tok_;
        Expr arg;
        // A plus is not counted, since it leaves the value of its operand unchanged.
        if ((op.text[0] == '-' && !countNode(op)) || !next() || !unary(arg)) return false;
        --depth_;
        e = Expr();
        e.kind = Expr::Unary;
        e.op = op.text[0];
        place(e, op);
        e.args.push_back(std::move(arg));
        return true;
    }

    // The exponent is a unary, which leads back to power: 2^3^2 is 2^(3^2) = 2^9 = 512, and 2^-1
    // needs no parentheses.
    bool power(Expr& e) {
        if (!primary(e)) return false;
        if (!isOperator('^')) return true;
        Token op = tok_;
        Expr right;
        if (!countNode(op) || !next() || !unary(right)) return false;
        combine(e, '^', op, std::move(right));
        return true;
    }

    // "(" expression ")" after the opening parenthesis at token open.
    bool parenthesised(Expr& e, const Token& open, bool arithmetic) {
        // A function argument is a sum, so exp(a < b) is refused even with logic on, while plain
        // parentheses take whatever a whole text may hold.
        if (!enter() || !next() || !(arithmetic ? sum(e) : top(e))) return false;
        if (tok_.kind != Token::Close)
            return fail("expected ')' to close the '(' at line " + std::to_string(open.line) + ", column " +
                        std::to_string(open.column) + ", found " + found());
        --depth_;
        return next();
    }

    bool primary(Expr& e) {
        // Copied because the rule has to read the following token, which overwrites tok_, before
        // it knows what a name is.
        Token t = tok_;
        e = Expr();
        place(e, t);
        switch (t.kind) {
            case Token::Number:
                e.kind = Expr::Number;
                e.value = std::strtod(t.text.c_str(), nullptr);
                e.text = t.text;
                return next();
            case Token::Open:
                // Parentheses add no node: e becomes the expression inside them.
                if (!parenthesised(e, t, false)) return false;
                return true;
            case Token::Name: {
                if (isKeyword("and") || isKeyword("or") || isKeyword("not"))
                    return fail("expected a number, a name, a function or '(', found " + found());
                // The token after the name decides: a '(' makes it a call, anything else a symbol.
                if (!next()) return false;
                if (tok_.kind != Token::Open) {
                    if (isInfixFunctionName(t.text))
                        return fail("expected '(' after the function name '" + t.text + "', found " + found());
                    e.kind = Expr::Symbol;
                    e.name = t.text;
                    return true;
                }
                // Reported with infixFail at t, because tok_ is already on the '(' and the error
                // belongs to the name.
                if (!isInfixFunctionName(t.text))
                    return infixFail(
                        err_, t.line, t.column,
                        "unknown function '" + t.text + "' (the functions are exp, ln, log10, sin and cos)");
                Expr arg;
                if (!countNode(t) || !parenthesised(arg, tok_, true)) return false;
                e.kind = Expr::Call;
                e.name = t.text;
                place(e, t);
                e.args.push_back(std::move(arg));
                return true;
            }
            // Reached by an empty text, a missing operand as in "a *", a stray ')' or a Bad token;
            // a leading + or - has been taken by unary before.
            default:
                if (syntax_.logic) return fail("expected a number, a name, a function or '(', found " + found());
                return fail("expected a number, a symbol, a function or '(', found " + found());
        }
    }
};

}  // namespace

// Covers the same six codes that comparisonCode gives.
bool isComparison(char op) {
    return op == OP_LESS || op == OP_GREATER || op == OP_LESS_EQUAL || op == OP_GREATER_EQUAL || op == OP_EQUAL ||
           op == OP_NOT_EQUAL;
}

// Returns false in all cases so that a failing rule can return the call itself.
bool infixFail(InfixError& err, int line, int column, const std::string& message) {
    err.line = line;
    err.column = column;
    err.message = message;
    return false;
}

// callCode in events.cpp must know each of these names: one that it does not test for is compiled
// as cos.
bool isInfixFunctionName(const std::string& name) {
    return name == "exp" || name == "ln" || name == "log10" || name == "sin" || name == "cos";
}

bool parseInfix(const SourceText& text, const SourceChar& end, const InfixSyntax& syntax, Expr& tree, InfixError& err) {
    // A new parser for each call starts the position and both counters at zero. After false, tree
    // may hold a partly built expression.
    Parser parser(text, end, syntax, err);
    return parser.parse(tree);
}

}  // namespace enzolt
