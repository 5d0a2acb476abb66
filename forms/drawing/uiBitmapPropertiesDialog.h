#pragma once
// "Bitmap Properties": how strongly an imported bitmap is faded while it is not selected.  The
// slider (0 to 100) covers the bitmap's brightness 0 to 230 and acts at once (no undo).  Opening
// it clears the selection so that the bitmap shows faded.  A modal dialog run through
// utUiHooks::DoModal; controls are reached by id.
#include <QDialog>
#include <map>

class TolvaneCadDoc;
class gxCadBitmap;

enum uiBitmapPropertiesControl : int {
    kIdBitmapClose = 1,
    kIdBitmapFadeSlider = 1720,
    kIdBitmapFadePercent = 1722,
    kIdBitmapFadeLabel = 1723,
};

// The brightness the slider's end stands for.
inline constexpr int kBitmapFadeFullBrightness = 230;
inline constexpr int kBitmapFadeSliderMax = 100;

// Slider position of a brightness and back (both truncated).
int uiBitmapFadePosition(int brightness);
int uiBitmapFadeBrightness(int position);

class uiBitmapPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 542;

    // document: may be null (nothing cleared or redrawn).
    uiBitmapPropertiesDialog(gxCadBitmap& bitmap, TolvaneCadDoc* document, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    void OnSlider(int position);

    gxCadBitmap& m_bitmap;
    TolvaneCadDoc* m_document;
    std::map<int, QWidget*> m_controls;
};
