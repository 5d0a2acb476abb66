#pragma once
// Puts the drawing tools' dialogs and forms behind the application: the snap settings (F4), the
// guide, node and bitmap property dialogs, the polyline form beside the polyline tool, and the
// command that starts the kerning tool.
// Called by uiRegisterDrawingForms.
class TolvaneApp;

// "Text Editing Mode": the kerning tool, registered under this name, becomes the active tool.
inline constexpr int kTextEditingModeCommand = 33058;
inline constexpr const char* kTextEditingToolName = "gxTextEditTool";

void uiRegisterToolDialogs(TolvaneApp& app);
