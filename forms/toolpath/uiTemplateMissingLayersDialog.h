#pragma once
// "Missing Layers for Template": a loaded toolpath template names layers the drawing lacks; the
// user chooses to create them, to drop the toolpaths of those layers, or to load without
// creating them.  A modal dialog run through utUiHooks::DoModal; "OK" remembers the choice for
// the next load, a dismissed dialog loads everything and creates nothing.
//
// Also the template commands: save the current toolpath (33359) or every visible one (33360) as
// a template, and load a template (33361).
#include "calc/mcToolpathTemplate.h"

#include <QDialog>
#include <QStringList>

#include <map>

class QWidget;
class TolvaneFormHost;

enum uiTemplateMissingLayersControl : int {
    kIdMissingLayersOk = 1,
    kIdMissingLayersCreate = 1001,
    kIdMissingLayersDelete = 1002,
    kIdMissingLayersKeep = 1006,
    kIdMissingLayersList = 1190,
    kIdMissingLayersTitle = 1971,
    kIdMissingLayersQuestion = 1972,
};

inline constexpr int kSaveCurrentTemplateCommand = 33359;
inline constexpr int kSaveVisibleTemplateCommand = 33360;
inline constexpr int kLoadTemplateCommand = 33361;

class uiTemplateMissingLayersDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 627;

    // The names in order; the option confirmed last time is preselected.
    explicit uiTemplateMissingLayersDialog(const QStringList& missingLayers, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // The option confirmed with "OK" (until then the preselected one).
    mcMissingLayersAnswer GetOption() const { return m_option; }

    void accept() override;

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }

    mcMissingLayersAnswer m_option = mcMissingLayersAnswer::CreateLayers;
    std::map<int, QWidget*> m_controls;
};

// Asks through the dialog; anything but "OK" keeps every template and creates nothing.
mcMissingLayersAnswer uiAskMissingTemplateLayers(const QStringList& missingLayers, QWidget* parent);

// Registers the missing-layers question with the loader and the three template commands.
void uiRegisterToolpathTemplateCommands(TolvaneFormHost& host);
