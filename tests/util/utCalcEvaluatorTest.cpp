/*
 * Feeds typed expressions to utCalcEvaluator and compares the status, the text to show and, for
 * failures, the message and its caption. Most cases go through Eval, which builds fresh options
 * with an optional material; the factorial test keeps its own options, because it swaps the
 * confirmation callback between calls. The tables pin down this calculator's own reading of its
 * input, which departs from usual arithmetic in several places.
 */
#include "util/utCalcEvaluator.h"

#include <gtest/gtest.h>

namespace utCalcEvaluatorTest {

namespace {
using Status = utCalcEvaluator::Status;

// Without a material its sizes are zero, so the letters that stand for them count as 0.
utCalcEvaluator::Result Eval(const QString& text, utCalcMaterial material = {}) {
    utCalcEvaluator::Options options;
    options.material = material;
    return utCalcEvaluator::Evaluate(text, options);
}

struct Case {
    const char* typed;
    const char* shown;
};
} // namespace

TEST(CalcEvaluator, EvaluatesWhatTheUserTypes) {
    // Several results are particular to this calculator. Powers group from the left, so 2^3^2 is
    // 8^2 = 64, and 2^3! is 8! = 40320. A blank between numbers adds them. The foot mark
    // multiplies all that was summed before it by 12, so 6+5' is 11 * 12 = 132. Results show at
    // most six decimals, and a tiny negative one keeps its sign as -0.
    const Case cases[] = {
        {"2+3*4=", "14"},
        {"(2+3)*4=", "20"},
        {"2^10=", "1024"},
        {"2^3^2=", "64"},
        {"8-3-2=", "3"},
        {"5!=", "120"},
        {"0!=", "1"},
        {"7/2=", "3.5"},
        {"1,5*2=", "3"},
        {"5'=", "60"},
        {"5'+6\"=", "66"},
        {"6+5'=", "132"},
        {"p*2=", "6.283185"},
        {"P=", "3.141593"},
        {"3 4=", "7"},
        {"2*-3=", "-6"},
        {"2--3=", "5"},
        {"()=", "0"},
        {"2^3!=", "40320"},
        {"100/3=", "33.333333"},
        {"  12.5=", "12.5"},
        {"-4=", "-4"},
        {"0.0000001-0.0000002=", "-0"},
        {"1 2 3=", "6"},
        {"((2))=", "2"},
        {"(1+2)*(3+4)=", "21"},
        {"10/4*2=", "5"},
    };
    for (const Case& c : cases) {
        const utCalcEvaluator::Result result = Eval(QString::fromLatin1(c.typed));
        EXPECT_EQ(result.status, Status::Evaluated) << c.typed << " " << qPrintable(result.message);
        EXPECT_EQ(result.text, QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(CalcEvaluator, EmptyEqualsAndBlanksAreLeftAlone) {
    EXPECT_EQ(Eval(QString()).status, Status::Unchanged);
    const utCalcEvaluator::Result equals = Eval(QStringLiteral("="));
    // An empty text and a lone equals sign are Unchanged, with the text kept, whereas blanks
    // before the sign give NothingToDo and an empty text. A caller has to tell the two apart.
    EXPECT_EQ(equals.status, Status::Unchanged);
    EXPECT_EQ(equals.text, QStringLiteral("="));
    const utCalcEvaluator::Result blanks = Eval(QStringLiteral("   ="));
    EXPECT_EQ(blanks.status, Status::NothingToDo);
    EXPECT_TRUE(blanks.text.isEmpty());
    EXPECT_TRUE(blanks.message.isEmpty());
}

TEST(CalcEvaluator, MaterialLettersTakeTheMaterialsSizes) {
    const utCalcMaterial sheet{250.0, 120.0, 18.0};
    // Upper and lower case mean the same, and X, Y and Z stand for the same sizes as W, H and T.
    // In 2W the digits of 250 join the 2 in front of them, giving 2250 and not the product 500.
    const Case cases[] = {
        {"W/2=", "125"}, {"w+h=", "370"}, {"X-Y=", "130"},      {"t*2=", "36"},
        {"Z=", "18"},    {"2W=", "2250"}, {"W/H=", "2.083333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(QString::fromLatin1(c.typed), sheet).text, QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(Eval(QStringLiteral("W+H+T="), {}).text, QStringLiteral("0")) << "an empty block";
}

TEST(CalcEvaluator, FailuresSayWhy) {
    struct Failure {
        const char* typed;
        Status status;
        const char* message;
        const char* caption;
    };
    // A number directly before a bracket is no product, and e does not start an exponent. An
    // unclosed bracket and a surplus decimal point have messages of their own, and a divisor that
    // works out to zero fails like a typed 0.
    const Failure cases[] = {
        {"2(3)=", Status::SyntaxError, kCalcExpressionError, kCalcSyntaxCaption},
        {"2+=", Status::SyntaxError, kCalcExpressionError, kCalcSyntaxCaption},
        {"1e5=", Status::SyntaxError, kCalcExpressionError, kCalcSyntaxCaption},
        {"(2+3=", Status::SyntaxError, kCalcBracketsError, kCalcSyntaxCaption},
        {"1.2.3=", Status::SyntaxError, kCalcDecimalDotsError, kCalcSyntaxCaption},
        {"W.5=", Status::SyntaxError, kCalcDecimalDotsError, kCalcSyntaxCaption},
        {"1/0=", Status::DivisionByZero, kCalcDivisionByZero, kCalcCalculationCaption},
        {"1/(1-1)=", Status::DivisionByZero, kCalcDivisionByZero, kCalcCalculationCaption},
    };
    for (const Failure& c : cases) {
        const utCalcEvaluator::Result result = Eval(QString::fromLatin1(c.typed));
        EXPECT_EQ(result.status, c.status) << c.typed;
        // A failure leaves no text, so a caller must not put the result in place of what was typed
        // without looking at the status.
        EXPECT_TRUE(result.text.isEmpty()) << c.typed;
        EXPECT_EQ(result.message, QString::fromLatin1(c.message)) << c.typed;
        EXPECT_EQ(result.caption, QString::fromLatin1(c.caption)) << c.typed;
    }
}

TEST(CalcEvaluator, LongFactorialAsksFirst) {
    int asked = 0;
    utCalcEvaluator::Options options;
    options.confirmLongOperation = [&asked] {
        ++asked;
        return false;
    };
    // 999 is the largest operand that runs without asking; 1000 is the first that asks.
    EXPECT_EQ(utCalcEvaluator::Evaluate(QStringLiteral("999!="), options).status, Status::Evaluated);
    EXPECT_EQ(asked, 0);
    const utCalcEvaluator::Result declined = utCalcEvaluator::Evaluate(QStringLiteral("1000!="), options);
    // Asked once for the whole factorial, not once per step. Declining yields a status of its own
    // and no message.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(declined.status, Status::Declined);
    EXPECT_TRUE(declined.message.isEmpty());
    // Replaces the callback in the same options, so the evaluations below are confirmed and no
    // longer counted.
    options.confirmLongOperation = [] { return true; };
    EXPECT_EQ(utCalcEvaluator::Evaluate(QStringLiteral("1000!="), options).text, QStringLiteral("inf"));
    EXPECT_EQ(utCalcEvaluator::Evaluate(QStringLiteral("1e9"), options).status, Status::SyntaxError);
    // The operand is far beyond the 32-bit range, and multiplying through all its steps would take
    // very long. The test depends on the evaluation ending early with inf.
    EXPECT_EQ(utCalcEvaluator::Evaluate(QStringLiteral("2147483647000!="), options).text,
              QStringLiteral("inf"))
        << "a huge operand still ends";
}

} // namespace utCalcEvaluatorTest
