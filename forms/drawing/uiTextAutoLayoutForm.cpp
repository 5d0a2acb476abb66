/*
 * Runs the drawing panel that places a text block, either stretched into a box or set at an anchor
 * point, and edits the one text block selected. The record m_record holds the settings:
 * DoDataExchange moves them to and from the controls, the selection handlers refill it from the
 * drawing, and OnApply hands it to calcPlaceText. Session() keeps the font indexes and the id of
 * the block being edited outside the form. The mode, m_record.autoLayout, is fixed at construction
 * because it decides which controls exist, so code that rereads the record must put it back.
 */
#include "forms/drawing/uiTextAutoLayoutForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxCadView.h"
#include "cad/gxSelectTool.h"
#include "cad/gxSelectionList.h"
#include "text/txtBlock.h"
#include "text/txtFontList.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/uiFontPreviewCombo.h"
#include "util/gui/uiLargeEditDialog.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utVirtualKey.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int TextFormkUnitTextMMId = 125;
constexpr int TextFormkUnitTextInchesId = 126;
constexpr int TextFormkEditWidth = 80;    // pixels: the form fits the narrow toolbox pane
constexpr int TextFormkTextEditLines = 4; // visible lines of the text box
// The largest index, per list, that reads as a code; anything above gives None.
constexpr int TextFormkLastHorizontalConstraint = 3;
constexpr int TextFormkLastVerticalConstraint = 2;
constexpr int TextFormkLastMarginSpacing = 2;
// A TrueType face present on this system that has Times New Roman's metrics, for when that one
// is not installed.
constexpr const char* kTextFormFallbackTrueTypeFont = "Liberation Serif";

// The font name is stored once for both kinds of font, while the TrueType and single line lists
// have an index key each, so that each list keeps its own last choice. The height key is read and
// written in anchor mode only, since in box mode the height comes from the box.
const QString TextFormkKeyFontName = QStringLiteral("FontName");
const QString TextFormkKeyFontIndex = QStringLiteral("FontIndex");
const QString TextFormkKeySingleLineIndex = QStringLiteral("TolvaneFontIndex");
const QString TextFormkKeyBold = QStringLiteral("FontBold");
const QString TextFormkKeyItalic = QStringLiteral("FontItalic");
const QString TextFormkKeyJustification = QStringLiteral("Justification");
const QString TextFormkKeySpacing = QStringLiteral("Spacing");
const QString TextFormkKeyTextHeight = QStringLiteral("TextHeight");

QString TextFormSection() {
    return QString::fromLatin1(kTextSettingsSection);
}

// Looks the text up in the host's strings and falls back to the built-in wording when the host
// returns an empty one, so a label or message is not left blank by a missing string.
QString TextFormStringText(const TolvaneFormHost& host, int id, const char* fallback) {
    const QString text = host.Text(unsigned(id));
    if (!text.isEmpty())
        return text;
    return QString::fromUtf8(fallback);
}

QString TextFormUnitText(const TolvaneFormHost& host, bool inMM) {
    return TextFormStringText(host, inMM ? TextFormkUnitTextMMId : TextFormkUnitTextInchesId,
                              inMM ? "mm" : "inches");
}

bool TextFormIsTextBlock(const gxCadObject* object) {
    return dynamic_cast<const txtBlock*>(object) != nullptr;
}

double TextFormDefaultHeight(const utJobContext& job) {
    return job.ByUnits(kTextDefaultHeightMM, kTextDefaultHeightInch);
}
} // namespace

// One session object serves all forms of this class and lives until the program ends. It therefore
// outlasts a form that is closed and reopened, which is how the list indexes and the missing font
// choice carry over. The edited block's id lives here too, and the constructor resets it so that a
// new form does not inherit the last one's block.
uiTextFormSession& uiTextAutoLayoutForm::Session() {
    static uiTextFormSession session;
    return session;
}

// ---- Reading blocks -----------------------------------------------------------------------------

bool uiTextAutoLayoutForm::GetSelectedTextMode(const TolvaneFormHost& host, bool* autoLayout) {
    // Succeeds only for a selection of exactly one object that is a text block. On failure
    // *autoLayout is left untouched, so the caller must test the result before using it. The
    // pointer may be null when only the yes or no matters, as in OnInitDialog.
    TolvaneCadDoc* document = host.OpenDocument();
    if (!document)
        return false;
    gxSelectionList* selection = document->GetSelectionList();
    if (selection->GetCount() != 1)
        return false;
    gxCadObject* object = selection->GetHead();
    if (!TextFormIsTextBlock(object))
        return false;
    if (autoLayout)
        *autoLayout = calcTextBlockIsLaidOutInBox(*object, utJobContext::InUnits(document->IsJobInMM()));
    return true;
}

bool uiTextAutoLayoutForm::ReadTextBlock(gxCadObject* object, txtAutoLayoutData& record, QString& text,
                                         const utJobContext& job) {
    // The id is cleared before the read, so a null object or a failed read leaves no block marked
    // for editing. Only after a successful read does the id name the block that the next Apply
    // passes on as the edited one. The record, including its autoLayout flag, may be overwritten
    // here, which is why the callers save and restore the form's mode around this call.
    utUuidCreateNil(&Session().editedTextId);
    if (!object || !calcReadTextBlock(*object, record, text, job))
        return false;
    Session().editedTextId = object->GetId();
    return true;
}

// ---- The form -----------------------------------------------------------------------------------

uiTextAutoLayoutForm::uiTextAutoLayoutForm(TolvaneFormHost& host, TolvaneCadDoc* document, bool autoLayout)
    : uiDrawingPanelDialog(host), m_document(document),
      m_job(utJobContext::InUnits(document ? document->IsJobInMM() : true)) {
    // These defaults must be in the record before LoadSettings runs, because it passes the current
    // values on as the fallbacks for missing settings. Width and height are provisional: anchor
    // mode takes its height from the settings, and box mode measures both from the box in
    // OnInitDialog.
    m_record.useTrueTypeFont = true;
    m_record.autoLayout = autoLayout;
    m_record.textAnchor = gePoint2(0.0, 0.0);
    m_record.marginSpacing = 1;
    m_record.width = TextFormDefaultHeight(m_job);
    m_record.height = TextFormDefaultHeight(m_job);
    SetClearsCommandGroups(true);
    LoadSettings();
    utUuidCreateNil(&Session().editedTextId);
    if (m_document) {
        // The select tool is activated before the form attaches to the selection list, so
        // selection changes caused by that switch do not arrive while the controls are still to be
        // created. The handlers use m_text without a null check.
        m_document->ActivateSelectTool(true, false);
        m_monitorAttached = Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

uiTextAutoLayoutForm::~uiTextAutoLayoutForm() {
    Detach();
}

void uiTextAutoLayoutForm::CreateControls() {
    // Builds only the controls that the mode needs: width, margin and stretch controls in box
    // mode, the anchor fields in anchor mode. Asking for a control of the other mode gives null,
    // so all other methods must test m_record.autoLayout before touching one.
    QVBoxLayout* body = CreateFrame();
    const bool autoLayout = m_record.autoLayout;
    auto label = [this](int id, const char* text) {
        return Add(id, new QLabel(QString::fromUtf8(text), this));
    };
    auto heading = [this](int id, const char* text) {
        return Add(id, new CBoldCtrl<QLabel>(QString::fromUtf8(text), this));
    };
    auto edit = [this](int id) {
        auto* box = Add(id, new CCalcEdit(this));
        box->setMaximumWidth(TextFormkEditWidth);
        return box;
    };
    // The buttons get ids 0, 1, 2 in the order listed, and those ids are the values that
    // DoDataExchange uses. For the margins, None, Normal and Wide are 0, 1 and 2 and go into the
    // record and the settings as they are, so reordering a row would change what stored values
    // mean.
    auto radioRow = [this, body](QButtonGroup* group,
                                 std::initializer_list<std::pair<int, const char*>> radios) {
        auto* row = new QHBoxLayout;
        int index = 0;
        for (const auto& [id, text] : radios) {
            auto* radio = Add(id, new QRadioButton(QString::fromUtf8(text), this));
            group->addButton(radio, index++);
            row->addWidget(radio);
        }
        row->addStretch(1);
        body->addLayout(row);
    };

    body->addWidget(heading(kTextLabel, "Text"));
    m_text = Add(kTextEdit, new QPlainTextEdit(this));
    m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * TextFormkTextEditLines + 10);
    body->addWidget(m_text);
    auto* larger = Add(kTextLargerEdit, new utTaskPanelButton(QStringLiteral("Larger Edit ..."), this));
    body->addWidget(larger);

    auto* kindRow = new QHBoxLayout;
    auto* trueType = Add(kTextTrueType, new QRadioButton(QStringLiteral("TrueType "), this));
    auto* singleLine = Add(kTextSingleLine, new QRadioButton(QStringLiteral("Single Line"), this));
    // All radio buttons here share the form as parent, and Qt would treat them as one exclusive
    // set. A group per choice keeps them apart, so that picking an alignment does not uncheck the
    // font kind.
    auto* kindGroup = new QButtonGroup(this);
    kindGroup->addButton(trueType);
    kindGroup->addButton(singleLine);
    kindRow->addWidget(trueType);
    kindRow->addWidget(singleLine);
    kindRow->addStretch(1);
    body->addLayout(kindRow);
    m_trueTypeList = Add(kTextTrueTypeList, new uiFontPreviewCombo(this));
    m_singleLineList = Add(kTextSingleLineList, new QComboBox(this));
    body->addWidget(m_trueTypeList);
    body->addWidget(m_singleLineList);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(Add(kTextBold, new QCheckBox(QStringLiteral("Bold"), this)));
    styleRow->addWidget(Add(kTextItalic, new QCheckBox(QStringLiteral("Italic"), this)));
    styleRow->addStretch(1);
    body->addLayout(styleRow);

    body->addWidget(heading(kTextAlignLabel, "Text Alignment"));
    m_alignGroup = new QButtonGroup(this);
    radioRow(m_alignGroup,
             {{kTextAlignLeft, "Left"}, {kTextAlignCentre, "Center"}, {kTextAlignRight, "Right"}});

    // The height sits in grid row 1 in both modes; row 0 holds the width and stays empty in anchor
    // mode.
    auto* sizes = new QGridLayout;
    if (autoLayout) {
        body->addWidget(heading(kTextBoxLabel, "Bounding Box Dimensions"));
        sizes->addWidget(new QLabel(QStringLiteral("Width:"), this), 0, 0);
        sizes->addWidget(edit(kTextWidth), 0, 1);
        sizes->addWidget(Add(kTextWidthUnits, new QLabel(this)), 0, 2);
    }
    sizes->addWidget(
        new QLabel(autoLayout ? QStringLiteral("Height:") : QStringLiteral("Text Height:"), this), 1, 0);
    sizes->addWidget(edit(kTextHeight), 1, 1);
    sizes->addWidget(Add(kTextHeightUnits, new QLabel(this)), 1, 2);
    body->addLayout(sizes);

    if (autoLayout) {
        body->addWidget(heading(kTextMarginLabel, "Margin Size"));
        m_marginGroup = new QButtonGroup(this);
        radioRow(m_marginGroup,
                 {{kTextMarginNone, "None"}, {kTextMarginNormal, "Normal"}, {kTextMarginWide, "Wide"}});
        body->addWidget(label(kTextVerticalLabel, "Vertical Stretch"));
        // The position of an entry is the code stored in the record: vertical 0 to 2 here,
        // horizontal 0 to 3 below. Adding or moving entries means changing the matching
        // TextFormkLast... limit too, or DoDataExchange turns the new index into 0, None.
        auto* vertical = Add(kTextVerticalStretch, new QComboBox(this));
        vertical->addItems({QStringLiteral("None"), QStringLiteral("Space Lines to Fit"),
                            QStringLiteral("Stretch Characters")});
        body->addWidget(vertical);
        body->addWidget(label(kTextHorizontalLabel, "Horizontal Stretch"));
        auto* horizontal = Add(kTextHorizontalStretch, new QComboBox(this));
        horizontal->addItems({QStringLiteral("None"), QStringLiteral("Stretch Spaces"),
                              QStringLiteral("Stretch Kerning"), QStringLiteral("Stretch Characters")});
        body->addWidget(horizontal);
    } else {
        body->addWidget(heading(kTextAnchorLabel, "Anchor Point"));
        auto* anchor = new QHBoxLayout;
        anchor->addWidget(new QLabel(QStringLiteral("X:"), this));
        anchor->addWidget(edit(kTextAnchorX));
        anchor->addWidget(new QLabel(QStringLiteral("Y:"), this));
        anchor->addWidget(edit(kTextAnchorY));
        body->addLayout(anchor);
        body->addWidget(new QLabel(QStringLiteral("(Click on drawing to set position)"), this));
    }

    auto* buttons = new QHBoxLayout;
    auto* apply = Add(kTextApply, new utTaskPanelButton(QStringLiteral("Apply"), this));
    auto* close = Add(kTextClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(apply);
    buttons->addWidget(close);
    body->addLayout(buttons);

    // Connected last, once Apply and the height field exist, since UpdateControls uses both.
    // textChanged also fires when code sets the text, so filling the fields from the record
    // refreshes the Apply button as well.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { UpdateControls(); });
    auto* height = Item<QLineEdit>(kTextHeight);
    connect(height, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(height, &QLineEdit::editingFinished, this, [this] { OnHeightKillFocus(); });
    // activated and clicked come from the user's action and not from setCurrentIndex or
    // setChecked. DoDataExchange and the font selection methods can therefore set these controls
    // without calling back into the handlers. Signals such as currentIndexChanged or toggled would
    // break that.
    connect(m_singleLineList, &QComboBox::activated, this, [this] { OnSingleLineFontChanged(); });
    connect(trueType, &QRadioButton::clicked, this, [this] { OnTrueTypeClicked(); });
    connect(singleLine, &QRadioButton::clicked, this, [this] { OnSingleLineClicked(); });
    connect(larger, &QPushButton::clicked, this, [this] { OnLargerEdit(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
}

bool uiTextAutoLayoutForm::OnInitDialog() {
    // Holding Ctrl while the form opens turns the missing font message off. The flag is in the
    // session, so it stays off for forms opened later, and no code here turns it on again.
    if (utGetUiHooks().IsKeyDown(VK_CONTROL))
        Session().warnMissingFont = false;
    if (!m_record.autoLayout)
        m_trueTypeList->SetListVerticalFonts(true);
    m_trueTypeList->SetFontHeight(kTextFontPreviewHeight, false);
    m_trueTypeList->Refill();
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // The text tool: a click on empty drawing is the anchor (set, and the text applied).
    if (m_document && m_document->ActivateTool(QString::fromLatin1(kTextEntryToolName)))
        if (auto* entry = dynamic_cast<gxSelectTool*>(
                m_document->GetToolManager()->FindTool(QString::fromLatin1(kTextEntryToolName))))
            entry->SetEmptyClickHandler(
                [this](const gePoint2& point) { SetAnchorAndApply(point.x, point.y); });
    // The single line list must be filled before any font is selected. SelectTrueTypeFont searches
    // it as well, to tell a name that is missing altogether from one that belongs to the other
    // kind.
    FillSingleLineFonts();
    Item<QLabel>(kTextHeightUnits)->setText(TextFormUnitText(Host(), m_job.InMM()));

    // The starting layout box is the bounding box of the selection if it has a valid one,
    // otherwise the material's box. It is set before a selected block is read, so that what the
    // block's record supplies comes last.
    m_record.textBox.SetInvalid();
    if (m_document) {
        gxSelectionList* selection = m_document->GetSelectionList();
        if (!selection->IsEmpty() && !selection->GetBoundingBox().IsInvalid())
            m_record.textBox = selection->GetBoundingBox();
        else
            m_record.textBox = m_document->GetMaterialBox2D();
    }
    if (GetSelectedTextMode(Host(), nullptr)) {
        QString text;
        // Reading can change autoLayout to the block's own mode, but the controls were already
        // built for this form's mode. The flag is put back before ShowBlock, which goes through
        // DoDataExchange and would otherwise ask for controls that do not exist.
        const bool mode = m_record.autoLayout;
        const bool read = ReadTextBlock(m_document->GetSelectionList()->GetHead(), m_record, text, m_job);
        m_record.autoLayout = mode;
        if (read)
            ShowBlock(text);
    }
    if (m_record.useTrueTypeFont)
        SelectTrueTypeFont();
    else
        SelectSingleLineFont();
    // The size fields in box mode are measured from the layout box. A box from (10, 20) to (50,
    // 45) shows width 40 and height 25, and an invalid box shows 0 for both. This has to come
    // before the UpdateData call that fills the fields.
    if (m_record.autoLayout) {
        Item<QLabel>(kTextWidthUnits)->setText(TextFormUnitText(Host(), m_job.InMM()));
        const geBox2& box = m_record.textBox;
        m_record.width = box.IsInvalid() ? 0.0 : box.max.x - box.min.x;
        m_record.height = box.IsInvalid() ? 0.0 : box.max.y - box.min.y;
    }
    UpdateData(false);
    UpdateControls();
    return true;
}

// The click handler set in OnInitDialog captures this form, so it must be taken off the tool
// before the form goes away, or a later click would call into a destroyed object. The select tool
// is brought back only if the text tool is still active, which leaves a tool chosen in the
// meantime alone.
void uiTextAutoLayoutForm::OnDestroy() {
    Detach();
    if (m_document)
        if (auto* entry = dynamic_cast<gxSelectTool*>(
                m_document->GetToolManager()->FindTool(QString::fromLatin1(kTextEntryToolName))))
            entry->SetEmptyClickHandler({});
    if (m_document && m_document->IsToolActive(QString::fromLatin1(kTextEntryToolName)))
        m_document->ActivateSelectTool(false, false);
}

QString uiTextAutoLayoutForm::Text() const {
    return m_text ? m_text->toPlainText() : QString();
}

// Apply needs some text and, in anchor mode, a height above zero. The height is read from the
// field rather than the record, because the record lags behind while the user types. Box mode does
// not test its size here.
bool uiTextAutoLayoutForm::UpdateControls() {
    bool enable = !Text().isEmpty();
    if (enable && !m_record.autoLayout)
        enable = utGetEditDouble(Item<QLineEdit>(kTextHeight)) > 0.0;
    GetDlgItem(kTextApply)->setEnabled(enable);
    return true;
}

void uiTextAutoLayoutForm::ShowFontLists() {
    m_trueTypeList->setVisible(m_record.useTrueTypeFont);
    m_singleLineList->setVisible(!m_record.useTrueTypeFont);
}

// Fills the controls from the record, or with save set reads them back. Neither direction carries
// the text itself, which stays in m_text. The font kind is written to the radio buttons but not
// read back: OnTrueTypeClicked and OnSingleLineClicked keep useTrueTypeFont current.
void uiTextAutoLayoutForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    if (!save) {
        Item<QRadioButton>(kTextTrueType)->setChecked(m_record.useTrueTypeFont);
        Item<QRadioButton>(kTextSingleLine)->setChecked(!m_record.useTrueTypeFont);
        ShowFontLists();
        for (int id : {kTextBold, kTextItalic})
            GetDlgItem(id)->setEnabled(m_record.useTrueTypeFont);
        Item<QCheckBox>(kTextBold)->setChecked(m_record.bold);
        Item<QCheckBox>(kTextItalic)->setChecked(m_record.italic);
        // The button is used without a null check, so the conversion must give one of the ids 0 to
        // 2 that the alignment row was built with. The margin below is tolerant instead: a value
        // with no button leaves that row as it was.
        m_alignGroup->button(calcTextRadioFromJustification(m_record.justification))->setChecked(true);
        utSetEditDouble(Item<QLineEdit>(kTextHeight), m_record.height, inMM, -1);
        if (m_record.autoLayout) {
            utSetEditDouble(Item<QLineEdit>(kTextWidth), m_record.width, inMM, -1);
            Item<QComboBox>(kTextHorizontalStretch)->setCurrentIndex(m_record.horizontalConstraint);
            Item<QComboBox>(kTextVerticalStretch)->setCurrentIndex(m_record.verticalConstraint);
            if (QAbstractButton* margin = m_marginGroup->button(m_record.marginSpacing))
                margin->setChecked(true);
        } else {
            utSetEditDouble(Item<QLineEdit>(kTextAnchorX), m_record.textAnchor.x, inMM, -1);
            utSetEditDouble(Item<QLineEdit>(kTextAnchorY), m_record.textAnchor.y, inMM, -1);
        }
        return;
    }
    m_record.justification = calcTextJustificationFromRadio(m_alignGroup->checkedId());
    if (m_record.autoLayout) {
        // checkedId is -1 when no button is checked. That and anything above 2 becomes 1, the
        // Normal margin.
        const int margin = m_marginGroup->checkedId();
        m_record.marginSpacing = margin >= 0 && margin <= TextFormkLastMarginSpacing ? margin : 1;
    }
    m_record.bold = Item<QCheckBox>(kTextBold)->isChecked();
    m_record.italic = Item<QCheckBox>(kTextItalic)->isChecked();
    m_record.height = utGetEditDouble(Item<QLineEdit>(kTextHeight));
    // Only the list of the current kind is read, so the session index of the other kind keeps its
    // value for when the user switches back.
    if (m_record.useTrueTypeFont) {
        Session().trueTypeFontIndex = m_trueTypeList->currentIndex();
        m_record.fontName = m_trueTypeList->currentText();
    } else {
        Session().singleLineFontIndex = m_singleLineList->currentIndex();
        m_record.fontName = m_singleLineList->currentText();
    }
    if (!m_record.autoLayout) {
        m_record.textAnchor = gePoint2(utGetEditDouble(Item<QLineEdit>(kTextAnchorX)),
                                       utGetEditDouble(Item<QLineEdit>(kTextAnchorY)));
        return;
    }
    m_record.width = utGetEditDouble(Item<QLineEdit>(kTextWidth));
    // A new size is applied about the centre of the box, so the text does not drift to one corner.
    // With a box from (10, 20) to (50, 40) the centre is (30, 30), and a width of 60 and height of
    // 10 give (0, 25) to (60, 35). Reading the same fields again gives the same box. A zero or
    // negative size, or an invalid box, leaves the box unchanged.
    if (m_record.width > 0.0 && m_record.height > 0.0 && !m_record.textBox.IsInvalid()) {
        const geBox2& box = m_record.textBox;
        const gePoint2 c((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0);
        m_record.textBox = geBox2(gePoint2(c.x - m_record.width / 2.0, c.y - m_record.height / 2.0),
                                  gePoint2(c.x + m_record.width / 2.0, c.y + m_record.height / 2.0));
    }
    const int horizontal = Item<QComboBox>(kTextHorizontalStretch)->currentIndex();
    m_record.horizontalConstraint =
        horizontal >= 0 && horizontal <= TextFormkLastHorizontalConstraint ? horizontal : 0;
    const int vertical = Item<QComboBox>(kTextVerticalStretch)->currentIndex();
    m_record.verticalConstraint = vertical >= 0 && vertical <= TextFormkLastVerticalConstraint ? vertical : 0;
}

// ---- Settings -----------------------------------------------------------------------------------

void uiTextAutoLayoutForm::LoadSettings() {
    // The stored margin is checked against 0 to 2 because it comes from outside the program, and a
    // bad value becomes 1. The font indexes are taken as stored, because the lists may still be
    // empty at this point; the two font selection methods check them against the real counts
    // later.
    uiTextFormSession& session = Session();
    m_record.fontName = utGetProfileString(TextFormSection(), TextFormkKeyFontName, m_record.fontName);
    session.trueTypeFontIndex =
        utGetProfileInt(TextFormSection(), TextFormkKeyFontIndex, session.trueTypeFontIndex);
    session.singleLineFontIndex =
        utGetProfileInt(TextFormSection(), TextFormkKeySingleLineIndex, session.singleLineFontIndex);
    m_record.justification =
        calcTextJustificationFromRadio(utGetProfileInt(TextFormSection(), TextFormkKeyJustification, 0));
    const int spacing = utGetProfileInt(TextFormSection(), TextFormkKeySpacing, m_record.marginSpacing);
    m_record.marginSpacing = spacing >= 0 && spacing <= TextFormkLastMarginSpacing ? spacing : 1;
    if (!m_record.autoLayout)
        m_record.height =
            utGetProfileDouble(TextFormSection(), TextFormkKeyTextHeight, TextFormDefaultHeight(m_job));
}

// Writes the record and the session indexes as they are, without looking at the controls.
// UpdateData(true) must have run first, as it has in OnApply.
void uiTextAutoLayoutForm::SaveSettings() {
    const uiTextFormSession& session = Session();
    utWriteProfileString(TextFormSection(), TextFormkKeyFontName, m_record.fontName);
    utWriteProfileInt(TextFormSection(), TextFormkKeyFontIndex, session.trueTypeFontIndex);
    utWriteProfileInt(TextFormSection(), TextFormkKeySingleLineIndex, session.singleLineFontIndex);
    utWriteProfileBool(TextFormSection(), TextFormkKeyBold, m_record.bold);
    utWriteProfileBool(TextFormSection(), TextFormkKeyItalic, m_record.italic);
    utWriteProfileInt(TextFormSection(), TextFormkKeyJustification,
                      calcTextRadioFromJustification(m_record.justification));
    utWriteProfileInt(TextFormSection(), TextFormkKeySpacing, m_record.marginSpacing);
    if (!m_record.autoLayout)
        utWriteProfileDouble(TextFormSection(), TextFormkKeyTextHeight, m_record.height);
}

// ---- Fonts --------------------------------------------------------------------------------------

void uiTextAutoLayoutForm::FillSingleLineFonts() {
    m_singleLineList->clear();
    for (const txtTolvaneFontInfo& entry : GetAppFontList().Entries())
        m_singleLineList->addItem(entry.name);
}

// An empty name needs its own test, because every entry starts with an empty string and the first
// font would be found. Otherwise the first entry that begins with the name is taken, so a
// shortened name still finds its font.
int uiTextAutoLayoutForm::FindSingleLineFont(const QString& name) const {
    return name.isEmpty() ? -1 : m_singleLineList->findText(name, Qt::MatchStartsWith);
}

void uiTextAutoLayoutForm::SelectTrueTypeFont() {
    uiTextFormSession& session = Session();
    // The default face first, then the fallback. The result is -1 if neither is installed, and the
    // list then shows no selection.
    auto defaultIndex = [this] {
        int index =
            m_trueTypeList->findText(QString::fromLatin1(kTextDefaultTrueTypeFont), Qt::MatchStartsWith);
        if (index < 0)
            index = m_trueTypeList->findText(QString::fromLatin1(kTextFormFallbackTrueTypeFont),
                                             Qt::MatchStartsWith);
        return index;
    };
    // A name in the record wins over the session index. If the TrueType list lacks it, the default
    // face is used, and the user is warned only when the single line list lacks it too; a name
    // left over from the other kind passes silently. The warning also clears the name, so that the
    // same font is not reported again.
    if (!m_record.fontName.isEmpty()) {
        const int found = m_trueTypeList->findText(m_record.fontName, Qt::MatchStartsWith);
        if (found >= 0) {
            session.trueTypeFontIndex = found;
        } else {
            if (session.warnMissingFont && FindSingleLineFont(m_record.fontName) < 0) {
                QString message = TextFormStringText(Host(), kTextFontNotFoundId, kTxtFontNotFoundMessageId);
                message.replace(QStringLiteral("%s"), m_record.fontName.toHtmlEscaped());
                utMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
                m_record.fontName.clear();
            }
            session.trueTypeFontIndex = defaultIndex();
        }
    }
    // Catches an index stored when more fonts were installed. An index of 40 in a list of 30 falls
    // back to the default face.
    if (session.trueTypeFontIndex < 0 || session.trueTypeFontIndex >= m_trueTypeList->count())
        session.trueTypeFontIndex = defaultIndex();
    m_trueTypeList->setCurrentIndex(session.trueTypeFontIndex);
}

void uiTextAutoLayoutForm::SelectSingleLineFont() {
    uiTextFormSession& session = Session();
    // The choice falls through in order: the font named in the record, the session index if it is
    // within the list, the default single line font, then the first entry. The name in the record
    // is set to match what was picked. With an empty list the index stays negative and the name is
    // left alone.
    const int found = FindSingleLineFont(m_record.fontName);
    if (found >= 0) {
        session.singleLineFontIndex = found;
        m_singleLineList->setCurrentIndex(found);
    }
    if (session.singleLineFontIndex >= m_singleLineList->count())
        session.singleLineFontIndex = -1;
    if (session.singleLineFontIndex == -1)
        session.singleLineFontIndex = FindSingleLineFont(QString::fromLatin1(kTextDefaultSingleLineFont));
    if (session.singleLineFontIndex < 0 && m_singleLineList->count() > 0)
        session.singleLineFontIndex = 0;
    if (session.singleLineFontIndex >= 0) {
        m_singleLineList->setCurrentIndex(session.singleLineFontIndex);
        m_record.fontName = m_singleLineList->currentText();
    }
}

void uiTextAutoLayoutForm::OnTrueTypeClicked() {
    // The flag is changed before UpdateData(false), which uses it to show the right list and to
    // enable or disable Bold and Italic.
    m_record.useTrueTypeFont = true;
    UpdateData(false);
    SelectTrueTypeFont();
}

void uiTextAutoLayoutForm::OnSingleLineClicked() {
    m_record.useTrueTypeFont = false;
    UpdateData(false);
    SelectSingleLineFont();
}

void uiTextAutoLayoutForm::OnSingleLineFontChanged() {
    Session().singleLineFontIndex = m_singleLineList->currentIndex();
    m_record.fontName = m_singleLineList->currentText();
}

void uiTextAutoLayoutForm::OnLargerEdit() {
    uiLargeEditDialog dialog(this);
    dialog.SetText(Text());
    // Cancelling leaves the text as it was. Accepting sets it through setPlainText, whose
    // textChanged signal also brings the Apply button up to date.
    if (utGetUiHooks().DoModal(&dialog) == QDialog::Accepted)
        m_text->setPlainText(dialog.GetText());
}

void uiTextAutoLayoutForm::OnHeightKillFocus() {
    // Copies the typed height into the record when editing ends, so that a later
    // UpdateData(false), for instance after a change of font kind, does not put the old height
    // back in the field.
    m_record.height = utGetEditDouble(Item<QLineEdit>(kTextHeight));
}

// ---- Showing and applying -----------------------------------------------------------------------

void uiTextAutoLayoutForm::ShowBlock(const QString& text) {
    if (m_record.useTrueTypeFont) {
        ShowFontLists();
        SelectTrueTypeFont();
    } else {
        ShowFontLists();
        const int found = FindSingleLineFont(m_record.fontName);
        if (found >= 0) {
            Session().singleLineFontIndex = found;
            m_singleLineList->setCurrentIndex(found);
        }
    }
    // An empty text does not wipe what is already in the box. The caller must have restored
    // m_record.autoLayout by now, since UpdateData goes through the controls of this form's mode.
    if (!text.isEmpty())
        m_text->setPlainText(text);
    UpdateData(false);
    if (!m_document)
        return;
    // Only the area of the text box, widened by a margin in pixels, is redrawn when it is known.
    // Without a view or a valid box the whole drawing view is redrawn.
    gxCadView* view = m_document->GetDrawingView();
    if (view && !m_record.textBox.IsInvalid())
        view->InvalidateWorldRect(m_record.textBox, kTextRedrawMarginPixels);
    else
        m_document->RedrawDrawingView(true);
}

void uiTextAutoLayoutForm::OnApply() {
    UpdateData(true);
    const QString text = Text();
    if (text.isEmpty()) {
        utMessageBox(TextFormStringText(Host(), kTextNoTextEnteredId, "No Text Entered"),
                     MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    UpdateData(true);
    // Anchor mode stops quietly here without a positive height and a valid anchor, before any
    // setting is stored or the drawing is touched.
    if (!m_record.autoLayout && !(m_record.height > 0.0 && !m_record.textAnchor.IsInvalid()))
        return;
    // Stored before the text is placed, so the choices are kept even when the placement below
    // fails.
    SaveSettings();
    uiTextFormSession& session = Session();
    calcTextRequest request;
    request.job = m_job;
    // The request points at m_record and the application's font list rather than copying them, so
    // both must stay in place until calcPlaceText returns.
    request.record = &m_record;
    request.text = text;
    request.singleLineFonts = &GetAppFontList();
    request.editedTextId = session.editedTextId;
    calcTextTarget target;
    if (m_document) {
        target.document = m_document;
        target.undo = &m_document->GetUndoManager();
    }
    const calcTextResult placed = calcPlaceText(request, target);
    switch (placed.outcome) {
    case calcTextOutcome::NotLaidOut:
        utMessageBox(QString::fromLatin1(placed.messageId), MB_OK | MB_ICONEXCLAMATION);
        // Dropping the id means that the next Apply no longer names a block to replace.
        utUuidCreateNil(&session.editedTextId);
        return;
    case calcTextOutcome::NoDocument:
        return;
    case calcTextOutcome::NoActiveLayer:
        utMessageBox(QString::fromLatin1(kTextNoActiveLayerMessage), MB_OK | MB_ICONEXCLAMATION);
        return;
    case calcTextOutcome::Created:
    case calcTextOutcome::Replaced:
        break;
    }
    // From here on the document and the placed block are used without checks. This relies on
    // calcPlaceText answering NoDocument when the target has no document, and on a block being set
    // for Created and Replaced.
    m_document->ClearSelection();
    m_document->GetSelectionList()->Add(placed.block, false, false);
    m_document->RedrawDrawingView(true);
    // The id is stored last, because clearing the selection above can reach OnSelectionCleared,
    // which resets it. With the id kept, another Apply passes the block just placed as the one
    // being edited.
    session.editedTextId = placed.block->GetId();
}

// Gives the layout box in box mode only. When it returns false the caller's box is left unchanged.
bool uiTextAutoLayoutForm::GetShownLayoutBox(geBox2& box) const {
    if (!m_record.autoLayout || m_record.textBox.IsInvalid())
        return false;
    box = m_record.textBox;
    return true;
}

void uiTextAutoLayoutForm::OnClose() {
    // Detached first, so that selection changes made while the form closes and the tool switches
    // do not come back to its handlers. OnDestroy and the destructor call Detach as well, so it
    // has to tolerate repeated calls.
    Detach();
    Host().CloseDrawingForm(ClearsCommandGroups());
    if (m_document)
        m_document->ActivateSelectTool(false, false);
}

void uiTextAutoLayoutForm::SetAnchorAndApply(double x, double y) {
    if (m_record.autoLayout || x == kGeUnset || y == kGeUnset)
        return;
    // The choices made in the form since the last Apply must survive the refresh below.
    UpdateData(true);
    // The new anchor goes to the fields as well as the record, because OnApply begins by reading
    // the fields back and would otherwise return to the old position. m_applying makes
    // OnSelectionChanged and OnSelectionCleared ignore the selection changes that the placement
    // causes, so the typed text survives and further clicks can use it.
    m_record.textAnchor = gePoint2(x, y);
    m_applying = true;
    UpdateData(false);
    if (m_record.height > 0.0 && GetDlgItem(kTextApply)->isEnabled())
        OnApply();
    m_applying = false;
}

// ---- Selection ----------------------------------------------------------------------------------

void uiTextAutoLayoutForm::ClearHighlightedText() {
    // Only what is highlighted in the box goes: the rest of a typed text stays.
    QTextCursor cursor = m_text->textCursor();
    cursor.removeSelectedText();
    m_text->setTextCursor(cursor);
}

void uiTextAutoLayoutForm::OnSelectionChanged() {
    if (m_applying || !m_document)
        return;
    gxSelectionList* selection = m_document->GetSelectionList();
    if (selection->GetCount() == 1 && TextFormIsTextBlock(selection->GetHead())) {
        QString text;
        const bool mode = m_record.autoLayout;
        if (ReadTextBlock(selection->GetHead(), m_record, text, m_job)) {
            // The record now carries the block's own mode, which is compared with the form's. A
            // block of the other mode cannot be shown with these controls, so a command is posted
            // to the host and the handler returns without filling any field.
            const bool blockMode = m_record.autoLayout;
            m_record.autoLayout = mode;
            if (blockMode != mode) {
                Host().PostCommand(kTextDrawTextInBoxCommand);
                return;
            }
            ShowBlock(text);
        }
        m_record.autoLayout = mode;
        UpdateControls();
        return;
    }
    ClearHighlightedText();
    // When something other than a single text block is selected, its bounding box becomes the
    // layout box for new text. The size fields follow it and both stretch settings return to None.
    // An invalid box leaves the fields as they are.
    m_record.textBox = selection->IsEmpty() ? geBox2() : selection->GetBoundingBox();
    if (!m_record.textBox.IsInvalid()) {
        m_record.width = m_record.textBox.max.x - m_record.textBox.min.x;
        m_record.height = m_record.textBox.max.y - m_record.textBox.min.y;
        m_record.horizontalConstraint = 0;
        m_record.verticalConstraint = 0;
        UpdateData(false);
    }
    UpdateControls();
}

void uiTextAutoLayoutForm::OnSelectionTransformed() {
    if (!m_document)
        return;
    gxSelectionList* selection = m_document->GetSelectionList();
    if (selection->GetCount() == 1 && TextFormIsTextBlock(selection->GetHead())) {
        QString text;
        const bool mode = m_record.autoLayout;
        // Moving or scaling a block changes what its record says, so the block is read again and
        // shown with its new values. The form's mode is put back before ShowBlock, as in the other
        // readers.
        const bool read = ReadTextBlock(selection->GetHead(), m_record, text, m_job);
        m_record.autoLayout = mode;
        if (read)
            ShowBlock(text);
    } else {
        ClearHighlightedText();
    }
    UpdateControls();
}

void uiTextAutoLayoutForm::OnSelectionCleared() {
    if (m_applying)
        return;
    // With nothing selected there is no block left to edit, so the id and the typed text both go.
    // Changes made while a click is placing text are skipped above, or the text would vanish with
    // each click.
    utUuidCreateNil(&Session().editedTextId);
    m_text->clear();
    UpdateControls();
}
