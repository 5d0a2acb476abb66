#pragma once
// A button that shows a colour: the swatches of the tracing form and the colour pickers of the
// forms.  A picker asks for a new colour through the modal seam when clicked (the three user
// colours offered first); a swatch only reports the click.
#include <QColor>
#include <QToolButton>

#include <vector>

class utColourButton : public QToolButton {
    Q_OBJECT
public:
    explicit utColourButton(QWidget* parent = nullptr);

    QColor GetColour() const { return m_colour; }
    void SetColour(const QColor& colour);
    // A picker asks for a colour when clicked; a swatch does not.
    void SetPicker(bool picker) { m_picker = picker; }
    // Colours the picker offers beside the chosen one.
    void SetUserColours(std::vector<QColor> colours) { m_userColours = std::move(colours); }

Q_SIGNALS:
    // A picker's new colour, after the user chose one.
    void ColourChosen(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Pick();

    QColor m_colour = Qt::black;
    bool m_picker = false;
    std::vector<QColor> m_userColours;
};
