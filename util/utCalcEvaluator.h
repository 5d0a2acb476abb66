#pragma once
// The arithmetic of the forms' numeric boxes: "2+3*4", "(2+3)*4", "5'+6" (feet and inches),
// "W/2" (the job's material width) ... evaluated to the text the box then shows ("14", "20",
// "66", "125").  Numbers take "." or "," as the decimal separator whatever the locale; results
// are written with "." and without trailing zeros.
//
// Grammar: numbers with an optional leading sign, + - * / ^ (power) and the postfix ! (factorial),
// brackets; "p" or "P" is pi, "'" turns everything before it into inches (x 12), and the
// letters W/X, H/Y, T/Z (either case) are the material's width, height and thickness inserted as
// text with six decimals.  + and - bind weakest, * and / more, ^ and ! most; equal priorities
// associate to the left.  A space between digits adds them ("3 4" is 7).
//
// Cost: linear rewriting, then quadratic ordering and reduction in the number of tokens; a
// factorial of N takes N multiplications (N >= 1000 asks first).  Nothing here shows a window:
// failures come back as a status with their message, and the long-factorial question goes to a
// callback.
#include <QString>
#include <functional>

// The material's sizes in the job's units; all 0 for an empty material block.
struct utCalcMaterial {
    double width = 0.0;
    double height = 0.0;
    double thickness = 0.0;
};

class utCalcEvaluator {
public:
    enum class Status {
        Evaluated,      // text holds the result
        Unchanged,      // empty or "=" alone: text holds the input
        NothingToDo,    // only blanks: text is empty, no message
        SyntaxError,    // text is empty; message and caption say why
        DivisionByZero, // text is empty; message and caption say why
        Declined,       // a long factorial was declined: text is empty, no message
    };
    struct Result {
        Status status = Status::Evaluated;
        QString text;
        QString message; // for SyntaxError and DivisionByZero
        QString caption;
    };

    struct Options {
        utCalcMaterial material;
        // Asked before a factorial of 1000 or more; false ends the evaluation.  Empty: go on.
        std::function<bool()> confirmLongOperation;
    };

    static Result Evaluate(const QString& text, const Options& options);
};

// The messages of a failed evaluation, with their captions.
inline constexpr const char* kCalcExpressionError = "Error in expression!";
inline constexpr const char* kCalcBracketsError = "Brackets disbalanced!";
inline constexpr const char* kCalcDecimalDotsError = "Multiple decimal dots!";
inline constexpr const char* kCalcDivisionByZero = "Divizion by zero!";
inline constexpr const char* kCalcSyntaxCaption = "Syntax error";
inline constexpr const char* kCalcCalculationCaption = "Calculation error";
inline constexpr const char* kCalcLongOperationQuestion =
    "This operation can take long time.\nAre You sure You want to continue?";
inline constexpr const char* kCalcConfirmCaption = "Confirm operation";
// Factorials from this operand on ask first.
inline constexpr double kCalcLongFactorial = 1000.0;
