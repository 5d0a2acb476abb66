#include "app/CommandRouter.h"

#include "cad/gxCadView.h"
#include "util/utAppServices.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <set>

namespace {
constexpr int kFirstWindowArrangeId = 57649; // arrange icons, cascade, tile horizontal, tile vertical
constexpr int kLastWindowArrangeId = 57652;
constexpr int kFirstTabGroupId = 9155; // move to previous/next tab group, new tab groups
constexpr int kLastTabGroupId = 9158;
} // namespace

void CommandRouter::SetTarget(Slot slot, TargetSource source) {
    m_sources[int(slot)] = std::move(source);
}

bool CommandRouter::IsMdiClientCommand(int id) {
    return (id >= kFirstWindowArrangeId && id <= kLastWindowArrangeId) ||
           (id >= kFirstTabGroupId && id <= kLastTabGroupId);
}

std::vector<CommandTarget*> CommandRouter::TargetsFor(int id) const {
    std::vector<CommandTarget*> targets;
    for (int slot = 0; slot < 6; ++slot) {
        if (slot == int(Slot::MdiClient) && !IsMdiClientCommand(id))
            continue;
        if (!m_sources[slot])
            continue;
        if (CommandTarget* target = m_sources[slot]())
            targets.push_back(target);
    }
    return targets;
}

bool CommandRouter::IsLookOnlyCommand(int id) {
    if (IsMdiClientCommand(id))
        return true;
    static const std::set<int> kLookOnly = {
        kGxCmdZoomToDrawing,
        kGxCmdZoomWorkpiece,
        kGxCmdZoomMachineBed,
        z3dViewCommand::ViewPlan,
        z3dViewCommand::ViewIso,
        z3dViewCommand::ViewAlongX,
        z3dViewCommand::ViewAlongY,
        z3dViewCommand::SaveShadedImage,
        32915, // Show Toolpaths Tab
        32917, // Display 3D View
        32918, // Display 2D View
        32974, // Show Drawing Tab
        32991, // Refresh 2D View
        33250, // Load Default Layout
        33600, // Open Application Data Folder
        57606, // Print Setup
        57607, // Print
        57609, // Print Preview
        57634, // Copy
        57664, // About
        57670, // Help Contents
    };
    return kLookOnly.count(id) != 0;
}

CommandUpdate CommandRouter::Update(int id) const {
    CommandUpdate update;
    update.id = id;
    bool held = false;
    for (CommandTarget* target : TargetsFor(id))
        if ((held = target->UpdateCommand(id, update)))
            break;
    if (!held || (IsAppWorking() && !IsLookOnlyCommand(id)))
        update.enabled = false;
    return update;
}

bool CommandRouter::Execute(int id) const {
    if (!Update(id).enabled)
        return false;
    for (CommandTarget* target : TargetsFor(id))
        if (target->RunCommand(id))
            return true;
    return false;
}
