#pragma once
// The string-table texts of the toolpath forms, by resource id, and the filling of their
// printf-style fields.  Fields are filled strictly in order from the arguments given: a field
// without an argument stays as written and an argument without a field is dropped, so a text
// can never read beyond what its caller passed.
#include <QList>
#include <QString>
#include <QVariant>

enum uiToolpathTextId : unsigned {
    kTextNoVectorsSelected = 102,
    kTextCalculating = 116,
    kTextMaterialSetupTitle = 123,
    kTextMillimetres = 125,
    kTextInches = 126,
    kTextSaveToolpathsTitle = 142,
    kTextNoToolpaths = 143,
    kTextNoVisibleToolpaths = 144,
    kTextToolsDifferNoToolChange = 147,
    kTextToolNumberShared = 148,
    kTextHomeBelowSafeZ = 149,
    kTextSafeGapNotPositive = 159,
    kTextThicknessNotPositive = 160,
    kTextNoToolpathGenerated = 285,
    kTextAxisX = 524,
    kTextAxisY = 525,
    kTextWrapAngle = 526,
    kTextWrapModeXPostY = 725,
    kTextWrapModeYPostX = 726,
    kTextSelectionManual = 808,
    kTextSelectionAutomatic = 809,
    kTextWrapNeedsZOnSurfaceOrBottom = 60101,
    kTextEnterANumber = 60102,
    kTextNoPostSelected = 60103,
};

// The application's text of that id; empty when the table lacks it.
QString uiToolpathText(unsigned id);

// `format` with its %s, %d, %i, %f and %.Nf / %W.Nf fields replaced by `arguments` in order;
// "%%" is a percent sign.
QString uiFormatText(const QString& format, const QList<QVariant>& arguments);
QString uiFormatToolpathText(unsigned id, const QList<QVariant>& arguments);

// Message-box style of the forms' HTML messages (the program's own icon).
inline constexpr unsigned kFormMessageStyle = 0x80;
