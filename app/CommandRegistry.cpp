/*
 * Holds one shared action per command id and brings all of them up to date in a single pass.
 * Triggering an action leads to Run, which executes through the router and then schedules a pass.
 * The pass asks the router for the state of each id and writes it to the action and to the mirror
 * buttons. Requests made close together collapse into one single-shot timer.
 */
#include "app/CommandRegistry.h"

#include "app/AppStringTable.h"
#include "app/CommandRouter.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QMenu>

CommandRegistry::CommandRegistry(const CommandRouter& router, const AppStringTable& strings, QObject* parent)
    : QObject(parent), m_router(router), m_strings(strings) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CommandRegistry::UpdateAll);
}

CommandRegistry::~CommandRegistry() = default;

QAction* CommandRegistry::Action(int id, const QString& menuText) {
    if (QAction* existing = FindAction(id)) {
        // The action is shared, so a new text here shows in every menu and toolbar that holds it.
        if (!menuText.isEmpty())
            existing->setText(menuText);
        return existing;
    }
    const QString entry = m_strings.Text(unsigned(id));
    const QString tip = AppStringTable::ToolTipOf(entry);
    auto* action = new QAction(menuText.isEmpty() ? tip : menuText, this);
    action->setData(id);
    action->setStatusTip(AppStringTable::PromptOf(entry));
    if (!tip.isEmpty())
        action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, id] { Run(id); });
    m_actions.emplace(id, action);
    return action;
}

QAction* CommandRegistry::FindAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CommandRegistry::AddMirror(int id, QAbstractButton* button) {
    m_mirrors.emplace(id, button);
}

bool CommandRegistry::Run(int id) {
    const bool ran = m_router.Execute(id);
    ScheduleUpdate();
    return ran;
}

void CommandRegistry::UpdateAll() {
    // A pass called directly does the work of a pending one, which is therefore cancelled.
    m_timer.stop();
    for (auto& [id, action] : m_actions) {
        const CommandUpdate update = m_router.Update(id);
        action->setEnabled(update.enabled);
        action->setCheckable(update.checkable);
        if (update.checkable)
            action->setChecked(update.checked);
        // A null text means "leave the caption alone"; an empty text that is not null would blank
        // it.
        if (!update.text.isNull())
            action->setText(update.text);
    }
    for (auto it = m_mirrors.begin(); it != m_mirrors.end();) {
        // The guarded pointer turns null when its button is destroyed, and the entry is dropped
        // here. erase already returns the next entry, so this branch must not advance again.
        if (!it->second) {
            it = m_mirrors.erase(it);
            continue;
        }
        it->second->setEnabled(m_router.Update(it->first).enabled);
        ++it;
    }
}

void CommandRegistry::ScheduleUpdate() {
    if (!m_timer.isActive())
        m_timer.start();
}

void CommandRegistry::WatchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &CommandRegistry::UpdateAll);
}

bool CommandRegistry::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        ScheduleUpdate();
        break;
    default:
        break;
    }
    // The filter only watches: the event still goes on to its receiver.
    return QObject::eventFilter(watched, event);
}
