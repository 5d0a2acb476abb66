#pragma once
// "Preview": the toolpath toolbox's simulation form.  It chooses how the simulated material looks
// (the "Shading" settings), cuts the current, all or the visible toolpaths into the document's
// simulation with their cells marked for the toolpath colours, and steps the current toolpath move
// by move with Run, Pause, Single Step, Run To Retract and Stop.  Run cuts one move per tick of a
// zero-delay timer, so the window stays usable and Pause is read at the next tick.
//
// The step cursor is kept by the toolpath's id and the simulation's serial: a toolpath deleted or a
// simulation rebuilt while a run is paused or running releases the cursor before anything reads
// its moves again.
#include "machining/mcToolpathMonitor.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utUuid.h"

#include <QTimer>

#include <memory>

class TolvaneFormHost;
class TolvaneSimulation;
class mcSimulationPostProcessor;
class mcToolpath;
class mcToolpathManager;
class mcToolpathOutputState;

enum CSimulationControl : int {
    kIdSimulationClose = 2,
    kIdSimulationGlobalFillColour = 1015,
    kIdSimulationMaterialColour = 1018,
    kIdSimulationTextures = 1019,
    kIdSimulationAnimate = 1021,
    kIdSimulationResetPreview = 1025,
    kIdSimulationSaveImage = 1026,
    kIdSimulationPreviewToolpath = 1027,
    kIdSimulationPreviewAll = 1029,
    kIdSimulationDrawTool = 1030,
    kIdSimulationDeleteWaste = 1031,
    kIdSimulationPreviewVisible = 1032,
    kIdSimulationToolpathColour = 1860,
    kIdSimulationSolidLabel = 1865,
    kIdSimulationMaterialFill = 1861,
    kIdSimulationGlobalFill = 1862,
    kIdSimulationToolpathFill = 1863,
    kIdSimulationSetAll = 1864,
    kIdSimulationRun = 1975,
    kIdSimulationPause = 1976,
    kIdSimulationSingleStep = 1977,
    kIdSimulationRunToRetract = 1978,
    kIdSimulationStop = 1979,
    // State pictures: fill mode 0 / the others, animation on / off, a texture / the solid colour.
    kIdSimulationMaterialFillPicture = 188,
    kIdSimulationColourFillPicture = 189,
    kIdSimulationAnimatePicture = 190,
    kIdSimulationTexturePicture = 191,
    kIdSimulationStillPicture = 194,
    kIdSimulationSolidPicture = 195,
};

class CSimulationForm : public utTaskPanelDlg, public mcToolpathMonitor {
    Q_OBJECT
public:
    static constexpr int kDialogId = 185;
    static constexpr int kTitleStringId = 137; // "Preview"
    // "There are no visible toolpaths to preview"
    static constexpr unsigned kNoVisibleToolpathsId = 823;
    // The toolpath colour picker's menu: no colour of its own, or another colour.
    static constexpr int kNoColourItem = 1;
    static constexpr int kMoreColoursItem = 2;

    CSimulationForm(TolvaneFormHost& host, mcToolpathManager& toolpaths, bool framed);
    ~CSimulationForm() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    void DoDataExchange(bool saveAndValidate) override;
    bool UpdateControls() override;
    void OnToolpathsChanged() override;

    // mcToolpathMonitor
    void OnCurrentToolpathChanged(mcToolpath*) override { OnToolpathsChanged(); }
    void OnToolpathListChanged() override;
    void OnToolpathDeleted(mcToolpath* toolpath) override;

    bool PreviewToolpath(int index);
    void EnableStepButtons(bool busy);
    bool PrepareStepCursor();
    bool IsStepCursorCurrent();
    void ReleaseStepCursor();

    bool HasStepCursor() const { return m_state != nullptr; }
    // Moves the step cursor has cut since it was prepared (0 without one).
    int MovesStepped() const;
    bool IsRunning() const { return m_running; }
    // The stepped preview of the current toolpath reached its end by Single Step or Run To Retract.
    static bool IsFinished();
    static void ClearFinished();
    // A preview form has initialised and is not yet destroyed.
    static bool IsPreviewFormOpen();

    // Uncut material over the block, its cells uncut and painted with the material.
    static void ResetSimulationDisplay();

private:
    TolvaneFormHost& m_host;
    void OnTextureSelected();
    void OnMaterialColourChosen(uint32_t colour);
    void OnFillColourChosen(uint32_t colour);
    // The toolpath picker's menu: no own colour, or a colour from the colour dialog.
    void OnToolpathColourButton();
    void OnToolpathColourChosen(uint32_t colour);
    void OnFillModeChanged();
    void OnSetAllColours();
    void OnOptionChanged();
    void OnPreviewToolpath();
    void OnPreviewAllToolpaths();
    void OnPreviewVisibleToolpaths();
    void OnDeleteWasteMaterial();
    void OnSavePreviewImage();
    void OnResetPreview();
    void OnClose();
    void OnRun();
    void OnRunTick();
    void OnPause();
    void OnSingleStep();
    void OnRunToRetract();
    void OnStop();
    // One call of the cursor in `runMode`; false when the cut failed (the cursor is then released).
    bool StepCursor(int runMode);
    // The cursor reached the end: ends the output and releases it.
    void EndStepCursor();
    // The document's simulation (made when missing) with its shading; null without a document.
    TolvaneSimulation* EnsureSimulation();
    bool CurrentIsRotary() const;
    void Redraw();

    mcToolpathManager& m_toolpaths;
    bool m_framed;
    bool m_initialised = false;
    bool m_running = false;
    bool m_stepping = false;
    bool m_pauseRequest = false;
    std::unique_ptr<mcSimulationPostProcessor> m_output;
    std::unique_ptr<mcToolpathOutputState> m_state;
    GUID m_cursorToolpath{};
    uint64_t m_cursorSimulation = 0;
    QTimer m_runTimer;
};
