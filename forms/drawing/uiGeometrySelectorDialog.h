#pragma once
// "Vector Selector": selects vectors by rules (open, closed, only circles of all sizes, of the
// tool's diameter or of a given diameter within a tolerance, optionally only on ticked layers)
// and, while open, keeps every passing object of the document selected with a count of them.
// It edits the caller's gxGeometryFilter.  Typing in the numbers takes effect 750 ms after the
// last key.  A modal dialog run through utUiHooks::DoModal; controls are reached by id.
#include <QDialog>
#include <map>

class QTimer;
class TolvaneCadDoc;
class gxGeometryFilter;
class QListWidgetItem;

enum uiGeometrySelectorControl : int {
    kIdSelectorClose = 1,
    kIdSelectorCancel = 2,
    kIdSelectorAssociate = 1000,
    kIdSelectorLayers = 1190,
    kIdSelectorClosed = 1944,
    kIdSelectorOpen = 1945,
    kIdSelectorAllCircles = 1947,
    kIdSelectorToolCircles = 1948,
    kIdSelectorDiameterCircles = 1949,
    kIdSelectorDiameter = 1952,
    kIdSelectorTolerance = 1954,
    kIdSelectorSummary = 1958,
    kIdSelectorAllVisibleLayers = 1961,
    kIdSelectorOnlyListedLayers = 1962,
    kIdSelectorAllClosed = 1963,
    kIdSelectorOnlyCircles = 1964,
};

inline constexpr int kSelectorTypingDelayMs = 750;

class uiGeometrySelectorDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 625;

    uiGeometrySelectorDialog(TolvaneCadDoc& document, gxGeometryFilter& filter, bool showAssociation,
                             QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // "Associate with toolpath": preset from the filter's associate flag when the box is shown;
    // its state as it is now, whichever button closed the dialog.
    bool IsAssociated() const;
    // The timer that follows typing in the two numbers.
    QTimer* TypingTimer() const { return m_typing; }

    // Moves the controls' values into the filter (save) or from it (load).
    void DoDataExchange(bool save);
    // Enables the controls and selects what passes the filter, with the summary.
    void UpdateControls();
    void FillLayerList();

    void accept() override;

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    void OnChoice();
    void OnLayerItemChanged(QListWidgetItem* item);

    TolvaneCadDoc& m_document;
    gxGeometryFilter& m_filter;
    bool m_associate = false;
    bool m_filling = false;
    QTimer* m_typing;
    std::map<int, QWidget*> m_controls;
};
