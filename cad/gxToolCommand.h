#pragma once
// A request an interactive tool hands to the application instead of running it itself: the
// application posts it as the command with that id (so its update handler decides whether it
// runs), or opens the menu or dialog named by the kind.
#include "cad/gxMirror.h"
#include "platform/Guid.h"

#include <QPoint>

// Command ids the select tool posts.
inline constexpr int kGxCmdDelete = 33061;
inline constexpr int kGxCmdGroup = 33078;
inline constexpr int kGxCmdUngroupToOriginalLayers = 33370;
inline constexpr int kGxCmdUngroupToGroupLayer = 33371;
inline constexpr int kGxCmdMirror = 32928;
inline constexpr int kGxCmdObjectProperties = 33220;

enum class gxToolRequest {
    Command,         // post `commandId`
    SelectionMenu,   // the selection's context menu at `pixel`
    GuideProperties, // the properties dialog of the guide `id`
    EditToolpath,    // the editing form of the toolpath `id`
};

struct gxToolCommand {
    gxToolRequest kind = gxToolRequest::Command;
    int commandId = 0;
    unsigned keyFlags = 0; // MK_SHIFT / MK_CONTROL at the time of the request
    QPoint pixel;
    UUID id{};
    gxMirrorKind mirror = gxMirrorKind::FlipHorizontal;
};
