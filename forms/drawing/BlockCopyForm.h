#pragma once
// "Array Copy": copies the selection into a rectangular array of rows and columns or a circular
// array about a centre.  The copies are made in memory (the clipboard is left alone) and the
// whole array is one "Array Copy" step; afterwards the selection and every copy are selected.
#include "calc/calcArrayCopy.h"
#include "forms/drawing/uiSelectionTransformForm.h"

inline constexpr int kBlockCopyCommand = 33133;
inline constexpr int kBlockCopyDialogId = 424;
inline constexpr int kBlockCopyTitleId = 487; // "Array Copy"
inline constexpr int kBlockCopyUndoId = 486;  // "Array Copy"
inline constexpr const char* kBlockCopySection = "uiBlockCopyForm";

enum BlockCopyControl : int {
    kBlockCopyCopy = 1,
    kBlockCopyWidth = 1012,
    kBlockCopyHeight = 1013,
    kBlockCopyRectangular = 1430,
    kBlockCopyRowsLabel = 1444,
    kBlockCopyRows = 1432,
    kBlockCopyRowsSpin = 1433,
    kBlockCopyColumnsLabel = 1445,
    kBlockCopyColumns = 1441,
    kBlockCopyColumnsSpin = 1442,
    kBlockCopySpacingLabel = 1436,
    kBlockCopyGap = 1437,
    kBlockCopyOffset = 1438,
    kBlockCopyXSpacingLabel = 1448,
    kBlockCopyXSpacing = 1014,
    kBlockCopyYSpacingLabel = 1449,
    kBlockCopyYSpacing = 1015,
    kBlockCopyCircular = 1431,
    kBlockCopyCentreLabel = 1095,
    kBlockCopyCentreXLabel = 1446,
    kBlockCopyCentreX = 1006,
    kBlockCopyCentreYLabel = 1447,
    kBlockCopyCentreY = 1007,
    kBlockCopyItemsLabel = 1443,
    kBlockCopyItems = 1434,
    kBlockCopyItemsSpin = 1435,
    kBlockCopyAngleLabel = 1153,
    kBlockCopyTotalAngle = 1439,
    kBlockCopyStepAngle = 1440,
    kBlockCopyAngle = 1005,
    kBlockCopyRotateCopies = 1000,
};

class BlockCopyForm : public uiSelectionTransformForm {
    Q_OBJECT
public:
    explicit BlockCopyForm(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~BlockCopyForm() override;

    // The rotation centre kept while the program runs; unset until the first form is made.
    static std::optional<gePoint2>& Centre();

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;

    bool CanCopy() const;
    void OnCopy();

    const calcRectangularArray& Rectangular() const { return m_rectangular; }
    const calcCircularArray& Circular() const { return m_circular; }

protected:
    void Refresh(bool selectionChanged) override;
    int& ReentryCount() override;

private:
    void OnSettingChanged();
    void OnSpin(int boxId, int lowest, int direction);
    void LoadSettings();
    void SaveSettings() const;

    bool m_useRectangular = true;
    calcRectangularArray m_rectangular;
    calcCircularArray m_circular;
    bool m_working = false;
    bool m_initialised = false;
};
