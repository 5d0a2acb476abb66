#pragma once
// What a text form asks for: the font, the text's justification, and either a height and an
// anchor point or a box the text is fitted into.  CreateTextBlock makes the block; the record
// is then stored in the block's parameters (keys "_txtAL_..."), so that a form can read it back.
//
// Units: height, width, box and anchor are in the job's units (utJobContext); a record read
// into a job of the other units converts width and height (not box and anchor).
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"
#include "util/utJobContext.h"

#include <QString>
#include <memory>

class gxCadObject;
class txtBlock;
class txtFont;

inline constexpr const char* kTxtFailedToCreateTextMessageId = "Failed to create text";
inline constexpr const char* kTxtFontNotFoundMessageId = "Font not found";

// Opens single-line fonts by name (the program's font list); null when there is none.
class txtSingleLineFontSource {
public:
    virtual ~txtSingleLineFontSource() = default;
    virtual std::unique_ptr<txtFont> OpenFont(const QString& name, double height) const = 0;
};

// A new block, or none with the message id saying why.
struct txtCreateResult {
    std::unique_ptr<txtBlock> block;
    const char* messageId = "";
};

class txtAutoLayoutData {
public:
    bool useTrueTypeFont = true;
    QString fontName;
    bool bold = false;
    bool italic = false;
    int32_t justification = 0; // 0 left, 1 right, 2 centre
    bool autoLayout = false;   // fit into the box (else place at the anchor)
    geBox2 textBox;
    gePoint2 textAnchor;
    int32_t marginSpacing = 1; // 0 none, 1 a tenth, 2 a fifth
    int32_t verticalConstraint = 0;
    int32_t horizontalConstraint = 0;
    double width = 0.0;  // 0: the box's width
    double height = 0.0; // text height at the anchor, or the height to fit into (0: the box's)

    static bool HasAutoLayoutData(const gxCadObject& object);
    void WriteToObject(gxCadObject& object, const QString& text, const utJobContext& job) const;
    bool ReadFromObject(gxCadObject& object, QString& text, const utJobContext& job);

    // Lays the text out.  Refuses (no block, "Failed to create text") a text that lays out to
    // nothing visible or that the font cannot make completely; "Font not found" for a missing
    // font.
    txtCreateResult CreateTextBlock(const QString& text, const utJobContext& job,
                                    const txtSingleLineFontSource* singleLineFonts = nullptr) const;
};
