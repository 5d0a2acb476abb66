/*
 * Turns a text request into a finished text block and keeps the request as parameters on that
 * block, so the same record can be loaded again later. Creation runs in a fixed order: obtain a
 * font, build the block at the origin, fit it into a box or place it at an anchor, and only then
 * store the record. A step that fails ends creation with a message id and no block. Reading goes
 * the other way, filling gaps from the values the record already holds and converting sizes when
 * the stored units differ from the job's.
 */
#include "text/txtAutoLayoutData.h"

#include "cad/gxCadObject.h"
#include "text/txtBlock.h"
#include "text/txtConstraints.h"
#include "text/txtTtfFont.h"
#include "util/utParameter.h"

namespace {
constexpr int kAutoLayoutVersion = 1;
constexpr double kInchPerMM = 1.0 / utJobContext::kMMPerInch;
// The logical-font height the font is asked at; outlines are scaled to the text height later.
constexpr int32_t kTxtRequestHeight = 16;

// These strings are saved with the object. Renaming one makes existing records look as if the
// value were missing, so the default is taken instead; renaming the version key makes the whole
// record go unrecognised.
const QString kKeyVersion = QStringLiteral("_txtAL_Version");
const QString kKeyInMM = QStringLiteral("_txtAL_InMM");
const QString kKeyUseTtf = QStringLiteral("_txtAL_use_ttf_font");
const QString kKeyFontName = QStringLiteral("_txtAL_font_name");
const QString kKeyBold = QStringLiteral("_txtAL_bold_font");
const QString kKeyItalic = QStringLiteral("_txtAL_italic_font");
const QString kKeyJustify = QStringLiteral("_txtAL_text_justify");
const QString kKeyAutoLayout = QStringLiteral("_txtAL_auto_layout");
const QString kKeyBoxInvalid = QStringLiteral("_txtAL_text_box_invalid");
const QString kKeyBoxMinX = QStringLiteral("_txtAL_text_box_blc_x");
const QString kKeyBoxMinY = QStringLiteral("_txtAL_text_box_blc_y");
const QString kKeyBoxMaxX = QStringLiteral("_txtAL_text_box_trc_x");
const QString kKeyBoxMaxY = QStringLiteral("_txtAL_text_box_trc_y");
const QString kKeyAnchorInvalid = QStringLiteral("_txtAL_text_anchor_invalid");
const QString kKeyAnchorX = QStringLiteral("_txtAL_text_anchor_x");
const QString kKeyAnchorY = QStringLiteral("_txtAL_text_anchor_y");
const QString kKeyMargin = QStringLiteral("_txtAL_margin_spacing");
const QString kKeyVertical = QStringLiteral("_txtAL_vertical_constraint");
const QString kKeyHorizontal = QStringLiteral("_txtAL_horizontal_constraint");
const QString kKeyWidth = QStringLiteral("_txtAL_width");
const QString kKeyHeight = QStringLiteral("_txtAL_height");
const QString kKeyText = QStringLiteral("_txtAL_Text");

// Reads a key, adding it with the default when it is missing.
bool ReadBool(gxCadObject& o, const QString& key, bool def) {
    // The default is written to the object as well as returned, so a read can modify the object;
    // this is why ReadFromObject takes it non-const.
    if (!o.ParameterExists(key, UTP_BOOL))
        o.SetBool(key, def);
    return o.GetBool(key, def);
}
int ReadInt(gxCadObject& o, const QString& key, int def) {
    if (!o.ParameterExists(key, UTP_INT))
        o.SetInt(key, def);
    return o.GetInt(key, def);
}
double ReadDouble(gxCadObject& o, const QString& key, double def) {
    if (!o.ParameterExists(key, UTP_DOUBLE))
        o.SetDouble(key, def);
    return o.GetDouble(key, def);
}
QString ReadString(gxCadObject& o, const QString& key, const QString& def) {
    if (!o.ParameterExists(key, UTP_STRING))
        o.SetString(key, def);
    return o.GetString(key, def);
}

// The result keeps only the pointer, so the message must outlive it, as a string literal does. The
// block stays null, which is how callers tell a refusal from a success.
txtCreateResult Refused(const char* messageId) {
    txtCreateResult r;
    r.messageId = messageId;
    return r;
}
} // namespace

// The version key alone marks an object as holding a record, so WriteToObject has to set it even
// when everything else is at its default.
bool txtAutoLayoutData::HasAutoLayoutData(const gxCadObject& object) {
    return object.ParameterExists(kKeyVersion, UTP_INT);
}

void txtAutoLayoutData::WriteToObject(gxCadObject& o, const QString& text, const utJobContext& job) const {
    o.SetInt(kKeyVersion, kAutoLayoutVersion);
    // The unit flag describes width and height as they are now, so it must be stored with them;
    // ReadFromObject decides from it whether to convert.
    o.SetBool(kKeyInMM, job.InMM());
    o.SetBool(kKeyUseTtf, useTrueTypeFont);
    o.SetString(kKeyFontName, fontName);
    o.SetBool(kKeyBold, bold);
    o.SetBool(kKeyItalic, italic);
    o.SetInt(kKeyJustify, justification);
    o.SetBool(kKeyAutoLayout, autoLayout);
    // The flag is written in both cases, the coordinates only for a valid box. Coordinates left
    // from an earlier write do no harm, because the reader skips them when the flag is set.
    o.SetBool(kKeyBoxInvalid, textBox.IsInvalid());
    if (!textBox.IsInvalid()) {
        o.SetDouble(kKeyBoxMinX, textBox.min.x);
        o.SetDouble(kKeyBoxMinY, textBox.min.y);
        o.SetDouble(kKeyBoxMaxX, textBox.max.x);
        o.SetDouble(kKeyBoxMaxY, textBox.max.y);
    }
    o.SetBool(kKeyAnchorInvalid, textAnchor.IsInvalid());
    if (!textAnchor.IsInvalid()) {
        o.SetDouble(kKeyAnchorX, textAnchor.x);
        o.SetDouble(kKeyAnchorY, textAnchor.y);
    }
    o.SetInt(kKeyMargin, marginSpacing);
    o.SetInt(kKeyVertical, verticalConstraint);
    o.SetInt(kKeyHorizontal, horizontalConstraint);
    o.SetDouble(kKeyWidth, width);
    o.SetDouble(kKeyHeight, height);
    o.SetString(kKeyText, text);
}

// Returns false and leaves the record and text untouched when the object holds no record.
// Otherwise the current members, and the caller's text, serve as defaults for missing keys, so
// what they hold before the call matters.
bool txtAutoLayoutData::ReadFromObject(gxCadObject& o, QString& text, const utJobContext& job) {
    if (!HasAutoLayoutData(o))
        return false;
    useTrueTypeFont = ReadBool(o, kKeyUseTtf, useTrueTypeFont);
    fontName = ReadString(o, kKeyFontName, fontName);
    bold = ReadBool(o, kKeyBold, bold);
    italic = ReadBool(o, kKeyItalic, italic);
    justification = ReadInt(o, kKeyJustify, justification);
    autoLayout = ReadBool(o, kKeyAutoLayout, autoLayout);
    // The old box is copied before it is invalidated, because its validity and corners are the
    // defaults for missing keys. A stored invalid flag leaves the box invalid, whatever it was
    // before.
    const geBox2 oldBox = textBox;
    textBox.SetInvalid();
    if (!ReadBool(o, kKeyBoxInvalid, oldBox.IsInvalid())) {
        const gePoint2 a(ReadDouble(o, kKeyBoxMinX, oldBox.min.x), ReadDouble(o, kKeyBoxMinY, oldBox.min.y));
        const gePoint2 b(ReadDouble(o, kKeyBoxMaxX, oldBox.max.x), ReadDouble(o, kKeyBoxMaxY, oldBox.max.y));
        textBox = geBox2(a, b);
    }
    // Same scheme as the box: copy, invalidate, then restore only if the flag says the anchor is
    // valid.
    const gePoint2 oldAnchor = textAnchor;
    textAnchor.SetInvalid();
    if (!ReadBool(o, kKeyAnchorInvalid, oldAnchor.IsInvalid()))
        textAnchor =
            gePoint2(ReadDouble(o, kKeyAnchorX, oldAnchor.x), ReadDouble(o, kKeyAnchorY, oldAnchor.y));
    marginSpacing = ReadInt(o, kKeyMargin, marginSpacing);
    verticalConstraint = ReadInt(o, kKeyVertical, verticalConstraint);
    horizontalConstraint = ReadInt(o, kKeyHorizontal, horizontalConstraint);
    width = ReadDouble(o, kKeyWidth, width);
    height = ReadDouble(o, kKeyHeight, height);
    text = ReadString(o, kKeyText, text);
    // A missing flag defaults to the job's own units, so such a record is not converted.
    const bool storedInMM = ReadBool(o, kKeyInMM, job.InMM());
    if (storedInMM != job.InMM()) {
        // Millimetres read into an inch job are multiplied by 1 / kMMPerInch, inches read into a
        // millimetre job by kMMPerInch. A width of 0 stays 0 and so keeps its meaning of "use the
        // box's width". The converted values are not written back to the object.
        const double f = storedInMM ? kInchPerMM : utJobContext::kMMPerInch;
        width *= f;
        height *= f;
    }
    return true;
}

// Const: the record itself is not changed by the layout, and the new block is owned by the result.
// Locals own the font and block until then, so an early return frees them.
txtCreateResult txtAutoLayoutData::CreateTextBlock(const QString& text, const utJobContext& job,
                                                   const txtSingleLineFontSource* singleLineFonts) const {
    if (text.isEmpty() || fontName.isEmpty())
        return Refused(kTxtFailedToCreateTextMessageId);
    std::unique_ptr<txtFont> font;
    if (useTrueTypeFont) {
        txtLogicalFont lf;
        lf.height = kTxtRequestHeight;
        lf.weight = bold ? kTxtBoldWeight : kTxtRegularWeight;
        lf.italic = italic ? 1 : 0;
        lf.faceName = fontName;
        auto ttf = std::make_unique<txtTtfFont>(lf);
        if (ttf->IsFailed())
            return Refused(ttf->Status() == txtFontStatus::NotFound ? kTxtFontNotFoundMessageId
                                                                    : txtFontStatusMessageId(ttf->Status()));
        font = std::move(ttf);
    } else {
        // Without a font source the pointer is null and falls into the same "Font not found"
        // refusal as a font that failed to open.
        font = singleLineFonts ? singleLineFonts->OpenFont(fontName, 1.0) : nullptr;
        if (!font || font->IsFailed())
            return Refused(kTxtFontNotFoundMessageId);
    }
    // Must be read before the font is released below. A vertical font runs the text downwards
    // along (0, -1), others run to the right along (1, 0).
    const bool vertical = font->IsVertical();
    const geVector2 direction = vertical ? geVector2(0.0, -1.0) : geVector2(1.0, 0.0);
    auto block = std::make_unique<txtBlock>(text, *font, gePoint2(0.0, 0.0), direction, vertical);
    // The font is needed only while the block is being built; nothing after this point may use it.
    font.reset();
    // A character the font could not make would leave a truncated text: refuse it whole.
    if (block->BuildStatus() != txtBuildStatus::Complete || !block->Curve())
        return Refused(kTxtFailedToCreateTextMessageId);
    // Stays false when no layout applies, for example without auto layout when the height is 0 or
    // the anchor is invalid; the request is then refused below.
    bool laidOut = false;
    if (autoLayout) {
        if (textBox.IsInvalid())
            return Refused(kTxtFailedToCreateTextMessageId);
        const double boxW = textBox.max.x - textBox.min.x, boxH = textBox.max.y - textBox.min.y;
        // A box without area is refused even if width and height are both given.
        if (boxW <= 0.0 || boxH <= 0.0)
            return Refused(kTxtFailedToCreateTextMessageId);
        // Width and height override the box's size independently, but the centre stays the box's.
        // A box from (0, 0) to (10, 4) with width 6 and height 0 gives w = 6, h = 4, c = (5, 2),
        // so the text is fitted between (2, 0) and (8, 4).
        const double w = width > 0.0 ? width : boxW;
        const double h = height > 0.0 ? height : boxH;
        const gePoint2 c((textBox.min.x + textBox.max.x) / 2.0, (textBox.min.y + textBox.max.y) / 2.0);
        const geBox2 box(gePoint2(c.x - w / 2.0, c.y - h / 2.0), gePoint2(c.x + w / 2.0, c.y + h / 2.0));
        const txtConstraints cons(marginSpacing, verticalConstraint, horizontalConstraint, justification);
        laidOut = block->FitToBox(box, cons);
    } else if (height > 0.0 && !textAnchor.IsInvalid()) {
        laidOut = block->PlaceAtAnchor(height, textAnchor, justification);
    }
    // A text of only spaces lays out to nothing: no invisible block.
    if (!laidOut)
        return Refused(kTxtFailedToCreateTextMessageId);
    // Stored only after a successful layout. The requested width and height are saved, not the
    // resolved w and h, so a 0 still follows the box when the record is used again.
    WriteToObject(*block, text, job);
    txtCreateResult r;
    r.block = std::move(block);
    return r;
}
