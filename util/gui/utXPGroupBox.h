#pragma once
// The owner-drawn group box of the task-panel forms: a rounded frame with an optional caption
// band and a body colour.  The forms style their boxes with style 2, caption band 0xF0F0F0,
// body white and a bold caption.  Controls whose centre lies in the box are coloured with its
// body by the owning form; a box may also hold its controls as children in a layout (its
// contents margins leave room for the caption).
//
// Styles: 0 a frame with the caption set into its top edge; 1 a rounded caption band over a
// square body; 2 a rounded caption band over a body with square upper corners.
#include <QColor>
#include <QFont>
#include <QWidget>

class utTaskPanelDlg;

class utXPGroupBox : public QWidget {
    Q_OBJECT
public:
    enum Alignment { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

    explicit utXPGroupBox(const QString& text = QString(), QWidget* parent = nullptr);

    // Each setter repaints the box and the part of its parent under it.
    virtual void SetBorderColour(const QColor& colour);
    virtual void SetCaptionTextColour(const QColor& colour);
    // Also gives the owning form's controls in the box the new body colour.
    virtual void SetBackgroundColours(const QColor& captionBand, const QColor& body);
    // Caption band and body in one colour; the owning form keeps its former colour for the box.
    virtual void SetBackgroundColour(const QColor& colour);
    virtual void SetStyle(int style);
    // Stored with one blank on each side.
    virtual void SetCaption(const QString& text);
    virtual void SetBold(bool bold);
    virtual void SetFontName(const QString& family);
    virtual void SetUnderline(bool underline);
    virtual void SetItalic(bool italic);
    virtual void SetFontSize(int points);
    virtual void SetFont(const QFont& font);
    // kAlignCentre, kAlignRight; anything else is left.
    virtual void SetAlignment(int alignment);

    QColor GetBorderColour() const { return m_border; }
    QColor GetCaptionBandColour() const { return m_captionBand; }
    QColor GetBodyColour() const { return m_body; }
    QColor GetCaptionTextColour() const { return m_captionText; }
    int GetStyle() const { return m_style; }
    int GetAlignment() const { return m_alignment; }
    const QString& GetCaption() const { return m_caption; }
    const QFont& GetCaptionFont() const { return m_font; }

    utTaskPanelDlg* GetOwner() const { return m_owner; }
    void SetOwner(utTaskPanelDlg* form) { m_owner = form; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Changed();
    void UpdateMargins();
    QString EffectiveCaption() const;

    QString m_text; // the window text the caption falls back to
    QString m_caption;
    QColor m_border;
    QColor m_captionBand;
    QColor m_body;
    QColor m_captionText;
    int m_style = 0;
    int m_alignment = kAlignLeft;
    QFont m_font;
    utTaskPanelDlg* m_owner = nullptr;
};
