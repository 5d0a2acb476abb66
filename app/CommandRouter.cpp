#include "app/CommandRouter.h"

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

CommandUpdate CommandRouter::Update(int id) const {
    CommandUpdate update;
    update.id = id;
    for (CommandTarget* target : TargetsFor(id))
        if (target->UpdateCommand(id, update))
            return update;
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
