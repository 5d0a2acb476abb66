#pragma once
// Puts the toolpath toolbox's forms behind their commands: "Setup Material" (32904) and the
// material setup the strategy commands open first, "Save Toolpath" (32902), "Profile Toolpath"
// (32896, also the form a stored profile is edited in), V-carving (32894, also for stored
// carvings) and "Toolpath Timing" (32957), and the toolpath list panel into the toolpath pane.
// Called once at start-up, after the application has started.
#include "app/document/TolvaneFormHost.h" // kSimulateToolpathsCommand: the preview and simulation form

inline constexpr int kToolpathSummaryCommand = 32957; // "Toolpath Timing"
inline constexpr int kSetupMaterialCommand = 32904;
inline constexpr int kSaveToolpathCommand = 32902;
inline constexpr int kAddTabsCommand = 33063; // "Add tabs to selected vectors"
inline constexpr int kProfileToolpathCommand = 32896;
inline constexpr int kVCarveToolpathCommand = 32894;
// Pocket (33029) and drilling (33067) forms, also the forms their stored toolpaths are edited in.
inline constexpr int kPocketToolpathCommand = 33029;
inline constexpr int kDrillingToolpathCommand = 33067;
inline constexpr int kFlutingToolpathCommand = 33243;
inline constexpr int kPrismToolpathCommand = 33241;
inline constexpr int kTextureToolpathCommand = 33059;
inline constexpr int kQuickEngraveCommand = 33137;
inline constexpr int kInlayCommand = 33239;
// 3D roughing and finishing over the job's composite model.
inline constexpr int kRoughMachineCommand = 33213;
inline constexpr int kFinishMachineCommand = 33203;
// "Toolpath Dicing": the tiling window.
inline constexpr int kToolpathTilingCommand = 33354;

void uiRegisterToolpathForms(TolvaneFormHost& host);
