#pragma once
// The select tool of the nesting form: selects as the select tool does and writes, on every
// selected object to be nested in several copies, its number of copies at the centre of its box
// (only on the first sheet, where nesting starts).
#include "cad/gxSelectTool.h"

inline constexpr const char* kGxNestToolName = "gxNestTool";
// The object attribute holding the number of copies to nest (1 when absent).
inline constexpr const char* kGxNestCopiesAttribute = "nestNumCopies";
inline constexpr COLORREF kGxNestCopiesColour = gxRGB(0, 100, 0);

class gxNestTool : public gxSelectTool {
public:
    explicit gxNestTool(gxCadDocument* document, utDiagnosticSink* diagnostics = nullptr);

    void Draw(gxViewCanvas& view, bool beforeObjects) override;
};
