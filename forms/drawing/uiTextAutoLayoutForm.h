#pragma once
// The text form of the drawing toolbox: types a text and lays it out as a text block, either at
// an anchor point with a text height and an alignment (plain), or fitted into a box with a
// margin and optional stretching (auto layout).  One class serves both; the mode is fixed when
// the form is made.
//
// The form works on one txtAutoLayoutData record.  Apply turns it into a block, which keeps the
// record, so that selecting the block later brings every setting back: while the form is open,
// selecting one text block loads it, and the next Apply replaces that block in place (same UUID
// and layer) as one "Edit Text" undo step; otherwise Apply adds a new block as one "Create Text"
// step.  A text that lays out to nothing (only blanks) or that a font cannot make completely is
// refused with "Failed to create text" and nothing is added.
//
// Lengths in the edits and the record are in the job's units (the document's flag at the time
// the form opens).  GUI thread only.
#include "cad/gxSelectionMonitor.h"
#include "cad/gxShapeFormLinks.h"
#include "calc/calcText.h"
#include "forms/drawing/uiDrawingPanelDialog.h"
#include "platform/Guid.h"
#include "text/txtAutoLayoutData.h"
#include "util/utJobContext.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QPlainTextEdit;
class TolvaneCadDoc;
class gxCadObject;
class uiFontPreviewCombo;

// Control ids of the form.
enum uiTextFormControl : int {
    kTextApply = 1,
    kTextClose = 2,
    kTextEdit = 1000,
    kTextLabel = 1010,
    kTextLargerEdit = 1252,
    kTextTrueType = 1035,
    kTextSingleLine = 1287,
    kTextTrueTypeList = 1246,
    kTextSingleLineList = 1254,
    kTextBold = 1202,
    kTextItalic = 1203,
    kTextAlignLabel = 1020,
    kTextAlignLeft = 1021,   // radio index 0
    kTextAlignCentre = 1022, // radio index 1
    kTextAlignRight = 1023,  // radio index 2
    kTextHeight = 1074,
    kTextHeightUnits = 1201,
    kTextBoxLabel = 1249,
    kTextWidth = 1073,
    kTextWidthUnits = 1200,
    kTextMarginLabel = 1008,
    kTextMarginNone = 1004, // radio index 0
    kTextMarginNormal = 1005,
    kTextMarginWide = 1006,
    kTextVerticalLabel = 1250,
    kTextVerticalStretch = 1247,
    kTextHorizontalLabel = 1251,
    kTextHorizontalStretch = 1248,
    kTextAnchorLabel = 1253,
    kTextAnchorX = 1075,
    kTextAnchorY = 1076,
};

// The two commands that open the form, and the form's resources.
inline constexpr int kTextDrawTextCommand = 32831;
inline constexpr int kTextDrawTextInBoxCommand = 33055;
inline constexpr int kTextPlainDialogId = 344;
inline constexpr int kTextAutoLayoutDialogId = 279;
inline constexpr int kTextAutoLayoutTitleId = 363;
inline constexpr int kTextPlainTitleId = kCalcCreateTextUndoId; // "Create Text"
inline constexpr int kTextNoTextEnteredId = 364;
inline constexpr int kTextFontNotFoundId = 854;
inline constexpr const char* kTextSettingsSection = "CreateText";
inline constexpr const char* kTextEntryToolName = "gxTxtEntryTool";
inline constexpr const char* kTextNoActiveLayerMessage = "ERROR: No active layer!";
// The preview height of the TrueType list (pixels).
inline constexpr int kTextFontPreviewHeight = 25;
// The default text height (plain) or box height: millimetre and inch jobs.
inline constexpr double kTextDefaultHeightMM = 12.0;
inline constexpr double kTextDefaultHeightInch = 1.0;
// The redraw after showing a block grows the text box by this many pixels.
inline constexpr int kTextRedrawMarginPixels = 10;
// The fonts chosen when a stored one is missing.
inline constexpr const char* kTextDefaultTrueTypeFont = "Times New Roman";
inline constexpr const char* kTextDefaultSingleLineFont = "Century";

// What lives for the whole program run, shared by every text form.
struct uiTextFormSession {
    GUID editedTextId{};        // the block the next Apply replaces; nil: Apply creates one
    int trueTypeFontIndex = -1; // list index of the last TrueType font
    int singleLineFontIndex = -1;
    bool warnMissingFont = true; // off for the run once the form opens with Ctrl held
};

class uiTextAutoLayoutForm : public uiDrawingPanelDialog, public gxSelectionMonitor, public gxTextFormLink {
    Q_OBJECT
public:
    uiTextAutoLayoutForm(TolvaneFormHost& host, TolvaneCadDoc* document, bool autoLayout);
    ~uiTextAutoLayoutForm() override;

    static uiTextFormSession& Session();
    // The open document's selection is exactly one text block; `autoLayout` (may be null) gets
    // the mode it was laid out in.
    static bool GetSelectedTextMode(const TolvaneFormHost& host, bool* autoLayout);
    // Fills the record and the text from a text block (calcReadTextBlock); the block becomes the
    // one the next Apply replaces.  False for anything but a text block.
    static bool ReadTextBlock(gxCadObject* object, txtAutoLayoutData& record, QString& text,
                              const utJobContext& job);

    bool IsAutoLayout() const { return m_record.autoLayout; }
    const txtAutoLayoutData& Record() const { return m_record; }

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;

    void OnApply();
    void OnClose();
    // A click on the drawing with nothing selected (plain form): sets the anchor and applies.
    void SetAnchorAndApply(double x, double y);

    // The auto-layout box, shown behind the selected text.
    bool GetShownLayoutBox(geBox2& box) const override;

    // Selection monitor.
    void OnSelectionChanged() override;
    void OnSelectionTransformed() override;
    void OnSelectionCleared() override;

private:
    void LoadSettings();
    void SaveSettings();
    void FillSingleLineFonts();
    void ShowBlock(const QString& text);
    void SelectTrueTypeFont();
    void SelectSingleLineFont();
    void OnTrueTypeClicked();
    void OnSingleLineClicked();
    void OnSingleLineFontChanged();
    void OnLargerEdit();
    void OnHeightKillFocus();
    void ShowFontLists();
    void ClearHighlightedText();
    QString Text() const;
    int FindSingleLineFont(const QString& name) const;

    QPointer<TolvaneCadDoc> m_document;
    utJobContext m_job;
    txtAutoLayoutData m_record;
    bool m_applying = false;
    bool m_monitorAttached = false;
    QPlainTextEdit* m_text = nullptr;
    uiFontPreviewCombo* m_trueTypeList = nullptr;
    QComboBox* m_singleLineList = nullptr;
    QButtonGroup* m_alignGroup = nullptr;
    QButtonGroup* m_marginGroup = nullptr;
};
