#pragma once
// Commands the 2D view handles; tools post some of them (the node-edit tool goes back to the
// select tool, the node menu toggles node editing).
enum gxCadViewCommand : int {
    kGxCmdZoomToDrawing = 32800,
    kGxCmdZoomWorkpiece = 33047,
    kGxCmdZoomMachineBed = 33048,
    kGxCmdSelectTool = 33049,
    kGxCmdNodeEditTool = 33050,
    kGxCmdToggleNodeEditing = 33076,
};
