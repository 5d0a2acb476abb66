#pragma once
// A text that behaves like a link in a web page: the link colour, red and underlined while the
// mouse is over it, a hand cursor, its target as tool tip; a click opens the target with the
// desktop's program (utOpenLink) and marks the link visited, or beeps and says why it failed.
#include "util/utLinkOpener.h"

#include <QColor>
#include <QLabel>

class utHyperLink : public QLabel {
    Q_OBJECT
public:
    static inline const QColor kLinkColour{0, 0, 238};
    static inline const QColor kVisitedColour{85, 26, 139};
    static inline const QColor kHoverColour{255, 0, 0};

    // An empty target opens the text; an empty text shows the target.
    explicit utHyperLink(const QString& text, const QString& target = QString(), QWidget* parent = nullptr);

    void SetTarget(const QString& target);
    const QString& Target() const { return m_target; }
    bool IsVisited() const { return m_visited; }
    bool IsOverLink() const { return m_overLink; }
    QColor TextColour() const;

    // Opens `target` as a click does and answers the result code (above kLinkOpenedCode - 1 is
    // success); the browser of the BROWSER environment variable is the fallback.
    static int GotoURL(const QString& target);
    // The reason in a message box.
    static void ReportError(int code) { utReportLinkError(code); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnClicked();
    void ApplyLook();

    QString m_target;
    bool m_overLink = false;
    bool m_visited = false;
};
