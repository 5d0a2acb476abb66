/*
 * Evaluates one typed expression in stages that Evaluate runs in a fixed order. Rewrite reduces
 * units, letters and blanks to plain arithmetic text, Tokenize cuts that into numbers and
 * operators, Order lists them in prefix form, and Reduce folds the list to one value for
 * ResultText. No state outlives a call: the token vectors are handed from stage to stage, and a
 * stage that can fail fills the caller's Result and returns false. The later stages rely on the
 * character and bracket checks Evaluate makes before tokenizing.
 */
#include "util/utCalcEvaluator.h"

#include "util/utNumberText.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <list>
#include <vector>

namespace {
enum TokenKind : int {
    NUMBER = 0,
    PLUS = 1,
    MINUS = 2,
    TIMES = 3,
    DIVIDE = 4,
    OPEN = 5,
    CLOSE = 6,
    POWER = 8,
    FACTORIAL = 9
};

// Only NUMBER tokens use value, which Tokenize fills from text; taken belongs to Order alone.
struct CalcToken {
    int kind = NUMBER;
    int priority = 0;
    bool taken = false;
    double value = 0.0;
    QString text;
};

// A lower number binds weaker. Order splits at the lowest priority it finds, so numbers and
// brackets rank above the operators and are picked only when no operator is left to split at.
int PriorityOf(int kind) {
    switch (kind) {
    case NUMBER:
        return 11;
    case PLUS:
    case MINUS:
        return 1;
    case TIMES:
    case DIVIDE:
        return 2;
    case OPEN:
    case CLOSE:
        return 10;
    default:
        return 3; // power and factorial
    }
}

CalcToken Make(int kind, const QString& text = QString()) {
    CalcToken token;
    token.kind = kind;
    token.priority = PriorityOf(kind);
    token.text = text;
    return token;
}

constexpr const char* kPiText = "3.1415927";
constexpr const char* kAllowed = "0123456789.+-*/^!()";
// The closing bracket is absent on purpose: in "(5)-3" the minus subtracts, while in "2*-3" it is
// the sign of the 3.
constexpr const char* kOperatorsBeforeSign = "+-*/^!(";

// ASCII digits only; QChar::isDigit would also accept digits of other scripts, which kAllowed and
// sscanf do not know.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString SixDecimals(double value) {
    return QString::asprintf("%0.6f", value);
}

utCalcEvaluator::Result Failure(utCalcEvaluator::Status status, const char* message, const char* caption) {
    utCalcEvaluator::Result result;
    result.status = status;
    result.message = QString::fromLatin1(message);
    result.caption = QString::fromLatin1(caption);
    return result;
}

utCalcEvaluator::Result SyntaxError(const char* message) {
    return Failure(utCalcEvaluator::Status::SyntaxError, message, kCalcSyntaxCaption);
}

// Stage 1: the text the tokenizer reads.
QString Rewrite(QString s, const utCalcMaterial& material) {
    s.remove(QLatin1Char('='));
    s.remove(QLatin1Char('"'));
    qsizetype lead = 0;
    while (lead < s.size() && s[lead] == QLatin1Char(' '))
        ++lead;
    s.remove(0, lead);
    if (s.isEmpty())
        return s;
    // Must come before the blank scan, which tests for "." on the right: "1 ,5" becomes "1+.5".
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    // A blank between numbers adds them; the scan sees its own replacements.
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        // Because left may be a "+" just written, a run of blanks gives one plus: "3  4" turns
        // into "3+ 4", and the second blank is then removed. "5 1/2" becomes "5+1/2", that is 5.5.
        const QChar left = s[i - 1], right = s[i + 1];
        if (s[i] == QLatin1Char(' ') && (IsDigit(left) || left == QLatin1Char(' ')) &&
            (IsDigit(right) || right == QLatin1Char(' ') || right == QLatin1Char('.')))
            s[i] = QLatin1Char('+');
    }
    s.remove(QLatin1Char(' '));
    s = s.trimmed();
    s.replace(QLatin1Char('P'), QLatin1String(kPiText));
    s.replace(QLatin1Char('p'), QLatin1String(kPiText));
    // Feet: everything before the mark, times 12.
    for (qsizetype at = s.indexOf(QLatin1Char('\'')); at >= 0; at = s.indexOf(QLatin1Char('\''), at + 6)) {
        // The bracket goes to the very front so that the factor covers the whole sum before the
        // mark: "5'+6" becomes "(5)*12+6", 66, and "2+3'" becomes "(2+3)*12", 60.
        s.remove(at, 1);
        s.insert(at, QLatin1String(")*12"));
        s.insert(0, QLatin1Char('('));
    }
    const QString width = SixDecimals(material.width);
    const QString height = SixDecimals(material.height);
    const QString thickness = SixDecimals(material.thickness);
    for (char letter : {'W', 'w', 'X', 'x'})
        s.replace(QLatin1Char(letter), width);
    for (char letter : {'H', 'h', 'Y', 'y'})
        s.replace(QLatin1Char(letter), height);
    for (char letter : {'T', 't', 'Z', 'z'})
        s.replace(QLatin1Char(letter), thickness);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s;
}

// Stage 2.
bool Tokenize(const QString& s, std::vector<CalcToken>& tokens, utCalcEvaluator::Result& failure) {
    QString buffer;
    auto flush = [&] {
        if (!buffer.isEmpty()) {
            tokens.push_back(Make(NUMBER, buffer));
            buffer.clear();
        }
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (IsDigit(c) || c == QLatin1Char('.')) {
            buffer += c;
            continue;
        }
        // A sign becomes part of the number's text and so binds tighter than any operator: "-2^2"
        // is (-2)^2, 4.
        if (c == QLatin1Char('-') && (i == 0 || QLatin1String(kOperatorsBeforeSign).contains(s[i - 1]))) {
            buffer += c;
            continue;
        }
        flush();
        switch (c.toLatin1()) {
        case '+':
            tokens.push_back(Make(PLUS, c));
            break;
        case '-':
            tokens.push_back(Make(MINUS, c));
            break;
        case '*':
            tokens.push_back(Make(TIMES, c));
            break;
        case '/':
            tokens.push_back(Make(DIVIDE, c));
            break;
        case '(':
            tokens.push_back(Make(OPEN, c));
            break;
        case ')':
            tokens.push_back(Make(CLOSE, c));
            break;
        case '^':
            tokens.push_back(Make(POWER, c));
            break;
        // Only "!" can arrive here, since Evaluate has already refused every character outside
        // kAllowed.
        default:
            tokens.push_back(Make(FACTORIAL, c));
            break;
        }
    }
    flush();
    for (CalcToken& token : tokens) {
        if (token.kind != NUMBER)
            continue;
        // sscanf would stop at the second point and quietly read "1.2.3" as 1.2.
        if (token.text.count(QLatin1Char('.')) > 1) {
            failure = SyntaxError(kCalcDecimalDotsError);
            return false;
        }
        // A token without digits (a lone sign or point) reads as 0.
        double value = 0.0;
        std::sscanf(token.text.toLatin1().constData(), "%lf", &value);
        token.value = value;
    }
    return true;
}

// Stage 3: prefix order, each operator before its right and then its left operand.
void Order(std::vector<CalcToken>& tokens, size_t start, size_t end, std::vector<CalcToken>& out) {
    if (start >= end)
        return;
    // The outer pair is dropped only when no other CLOSE lies between: "(1+2)*(3+4)" also starts
    // and ends with brackets, but they do not belong together.
    if (tokens[start].kind == OPEN && tokens[end - 1].kind == CLOSE) {
        bool inner = false;
        for (size_t i = start + 1; i + 2 < end; ++i)
            inner = inner || tokens[i].kind == CLOSE;
        if (!inner) {
            ++start;
            --end;
        }
    }
    size_t root = end;
    for (size_t i = start; i < end; ++i) {
        if (tokens[i].taken)
            continue;
        // A token is a candidate only if the brackets from it to the end of the range balance. In
        // "(2+3)*4" this rules out the plus, which has an unmatched CLOSE after it, and leaves the
        // "*" as root.
        int opens = 0, closes = 0;
        for (size_t j = i; j < end; ++j) {
            opens += tokens[j].kind == OPEN;
            closes += tokens[j].kind == CLOSE;
        }
        if (opens != closes)
            continue;
        // "<=" picks the last of equal priorities, which makes them associate to the left:
        // "10-4-3" splits at the second minus and gives 6-3, 3.
        if (root == end || tokens[i].priority <= tokens[root].priority)
            root = i;
    }
    if (root == end)
        return;
    // The right-hand call below starts at root itself, so the mark keeps it from being chosen
    // again and lets the recursion end. A bracket chosen as root is not output; it only makes that
    // call start at the bracket, where the pair can be dropped.
    tokens[root].taken = true;
    if (tokens[root].kind != OPEN && tokens[root].kind != CLOSE)
        out.push_back(tokens[root]);
    Order(tokens, root, end, out);
    Order(tokens, start, root, out);
}

double Factorial(double operand) {
    // std::pow can yield NaN, for instance from a negative base with a fractional exponent, and
    // converting NaN to int is undefined.
    if (std::isnan(operand))
        return 1.0;
    // Out-of-range doubles are undefined as int too, hence the clamp. The fraction is cut off, so
    // 3.7 counts as 3 and gives 6; anything below 2 gives 1.
    const double clamped = std::clamp(operand, double(INT_MIN), double(INT_MAX));
    const int n = int(clamped); // towards zero
    double product = 1.0;
    // The product overflows to infinity at 171!, so even a huge operand ends the loop there and k
    // never nears INT_MAX.
    for (int k = 2; k <= n && std::isfinite(product); ++k)
        product *= k;
    return product;
}

bool IsTwoOperand(int kind) {
    return kind == PLUS || kind == MINUS || kind == TIMES || kind == DIVIDE || kind == POWER;
}

// Stage 4.
bool Reduce(std::vector<CalcToken>& order, const utCalcEvaluator::Options& options,
            utCalcEvaluator::Result& failure, double& value) {
    // A list, because erasing the operands must leave the iterator to their operator valid.
    std::list<CalcToken> out(order.begin(), order.end());
    while (out.size() >= 2) {
        // Each pass folds the operators whose operands are already numbers; an enclosing operator
        // stands earlier and waits for the next pass. "2+3*4" is + * 4 3 2, then + 12 2, then 14.
        // A pass that folds nothing, as for "2+", means a malformed expression.
        const size_t before = out.size();
        for (auto it = out.begin(); it != out.end();) {
            auto first = std::next(it);
            if (IsTwoOperand(it->kind) && first != out.end() && std::next(first) != out.end() &&
                first->kind == NUMBER && std::next(first)->kind == NUMBER) {
                auto second = std::next(first);
                // Order puts the right operand first; swapping these would break minus, division
                // and power.
                const double r = first->value, l = second->value;
                double v = 0.0;
                switch (it->kind) {
                case PLUS:
                    v = l + r;
                    break;
                case MINUS:
                    v = l - r;
                    break;
                case TIMES:
                    v = l * r;
                    break;
                case DIVIDE:
                    if (r == 0.0) {
                        failure = Failure(utCalcEvaluator::Status::DivisionByZero, kCalcDivisionByZero,
                                          kCalcCalculationCaption);
                        return false;
                    }
                    v = l / r;
                    break;
                default:
                    v = std::pow(l, r);
                    break;
                }
                *it = Make(NUMBER);
                // The result takes the operator's place in the list, exactly where the enclosing
                // operator looks for its operand.
                it->value = v;
                out.erase(first, std::next(second));
                ++it;
                continue;
            }
            if (it->kind == FACTORIAL && first != out.end() && first->kind == NUMBER) {
                const double n = first->value;
                if (n >= kCalcLongFactorial && options.confirmLongOperation &&
                    !options.confirmLongOperation()) {
                    failure = utCalcEvaluator::Result();
                    failure.status = utCalcEvaluator::Status::Declined;
                    return false;
                }
                *it = Make(NUMBER);
                it->value = n == 0.0 ? 1.0 : Factorial(n);
                out.erase(first);
                ++it;
                continue;
            }
            ++it;
        }
        if (out.size() == before) {
            failure = SyntaxError(kCalcExpressionError);
            return false;
        }
    }
    // A single token never enters the loop, and an empty list, as from "()", gives 0.
    value = out.empty() ? 0.0 : (out.front().kind == NUMBER ? out.front().value : 0.0);
    return true;
}

// Stage 5.
QString ResultText(double value) {
    // "%f" rounds to six decimals, so 2/3 is passed on as 0.666667.
    return utTrimTrailingZeros(QString::asprintf("%f", value));
}
} // namespace

utCalcEvaluator::Result utCalcEvaluator::Evaluate(const QString& input, const Options& options) {
    Result result;
    if (input.isEmpty() || input == QLatin1String("=")) {
        result.status = Status::Unchanged;
        result.text = input;
        return result;
    }
    const QString s = Rewrite(input, options.material);
    // Also reached by input such as "==", whose characters Rewrite removes entirely.
    if (s.isEmpty()) {
        result.status = Status::NothingToDo;
        return result;
    }
    for (QChar c : s)
        if (!QLatin1String(kAllowed).contains(c))
            return SyntaxError(kCalcExpressionError);
    // With unequal counts, as in "2+3)", Order would find no balanced position, and the result
    // would be 0 instead of an error.
    if (s.count(QLatin1Char('(')) != s.count(QLatin1Char(')')))
        return SyntaxError(kCalcBracketsError);

    std::vector<CalcToken> tokens;
    if (!Tokenize(s, tokens, result))
        return result;
    std::vector<CalcToken> order;
    Order(tokens, 0, tokens.size(), order);
    double value = 0.0;
    if (!Reduce(order, options, result, value))
        return result;
    result.status = Status::Evaluated;
    result.text = ResultText(value);
    return result;
}
