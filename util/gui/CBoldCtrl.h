#pragma once
// Labels and buttons with a font of their own derived from the dialog's: the forms use the
// bold ones for headings and emphasised options.  CFontCtrl<W> forces attributes on (set flags)
// or off (clear flags) and may replace the height; CBoldCtrl<W> is the bold one.  The font is
// built when the control is made and again whenever its parent's font changes.
#include <QEvent>
#include <QFont>
#include <QWidget>

enum utFontFlag : int {
    kFontBold = 1,
    kFontItalic = 2,
    kFontUnderline = 4,
    kFontStrikeOut = 8,
};

template <class W> class CFontCtrl : public W {
public:
    template <class... Args> explicit CFontCtrl(Args&&... args) : W(std::forward<Args>(args)...) {
        ApplyFont();
    }

    void SetFontFlags(int setFlags, int clearFlags, int heightPixels) {
        m_set = setFlags;
        m_clear = clearFlags;
        m_height = heightPixels;
        ApplyFont();
    }
    int GetSetFlags() const { return m_set; }
    int GetClearFlags() const { return m_clear; }

    // The font the parent would give the control, with the set flags, then the clear flags, then
    // a non-zero height (pixels) applied.  All zero: the inherited font is left alone.
    void ApplyFont() {
        if (m_set == 0 && m_clear == 0 && m_height == 0)
            return;
        m_applying = true;
        const QWidget* parent = this->parentWidget();
        QFont font = parent ? parent->font() : QWidget::font();
        if (m_set & kFontBold)
            font.setWeight(QFont::Bold);
        if (m_set & kFontItalic)
            font.setItalic(true);
        if (m_set & kFontUnderline)
            font.setUnderline(true);
        if (m_set & kFontStrikeOut)
            font.setStrikeOut(true);
        if (m_clear & kFontBold)
            font.setWeight(QFont::Normal);
        if (m_clear & kFontItalic)
            font.setItalic(false);
        if (m_clear & kFontUnderline)
            font.setUnderline(false);
        if (m_clear & kFontStrikeOut)
            font.setStrikeOut(false);
        if (m_height != 0)
            font.setPixelSize(m_height < 0 ? -m_height : m_height);
        this->setFont(font);
        m_applying = false;
    }

protected:
    void changeEvent(QEvent* event) override {
        W::changeEvent(event);
        if (!m_applying && (event->type() == QEvent::ParentChange || event->type() == QEvent::FontChange))
            ApplyFont();
    }

    int m_set = 0;
    int m_clear = 0;
    int m_height = 0; // pixels; 0 keeps the dialog's height

private:
    bool m_applying = false;
};

template <class W, int SetFlags, int Height> class CFontCtrlEx : public CFontCtrl<W> {
public:
    template <class... Args>
    explicit CFontCtrlEx(Args&&... args) : CFontCtrl<W>(std::forward<Args>(args)...) {
        this->SetFontFlags(SetFlags, 0, Height);
    }
};

// The bold label (CBoldCtrl<QLabel>) and bold button, check box or radio button of the forms.
template <class W> class CBoldCtrl : public CFontCtrlEx<W, kFontBold, 0> {
public:
    using CFontCtrlEx<W, kFontBold, 0>::CFontCtrlEx;
};
