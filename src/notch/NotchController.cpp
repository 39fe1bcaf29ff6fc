#include "NotchController.h"

#include "model/Preferences.h"
#include "platform/PanelHost.h"

NotchController::NotchController(TodoStore &store, FileShelfStore &shelf, MusicController &music,
                                 ClipboardStore &clipboard, FocusTimer &focusTimer, Preferences &preferences,
                                 Services services, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_shelf(shelf)
    , m_music(music)
    , m_clipboard(clipboard)
    , m_focusTimer(focusTimer)
    , m_preferences(preferences)
    , m_services(services)
{
    m_module = m_preferences.lastModule();
}

NotchController::~NotchController() = default;

void NotchController::start() {}
QString NotchController::moduleName() const { return Notch::rawValue(m_module); }
void NotchController::setShowingSettings(bool value)
{
    m_isShowingSettings = value;
    emit isShowingSettingsChanged();
}
void NotchController::setPinned(bool value)
{
    m_isPinned = value;
    emit isPinnedChanged();
}
bool NotchController::isFileTrayAvailable() const
{
    return m_preferences.configuredModules().contains(NotchModule::files);
}
void NotchController::select(NotchModule module)
{
    if (!m_preferences.configuredModules().contains(module))
        return;
    m_module = module;
    emit moduleChanged();
    m_preferences.setLastModule(module);
}
void NotchController::select(const QString &module)
{
    if (auto m = Notch::moduleFromRaw(module))
        select(*m);
}
void NotchController::cycle(int) {}
void NotchController::close(bool) {}
void NotchController::toggleSettings() { setShowingSettings(!m_isShowingSettings); }
void NotchController::beginFileDrag() {}
void NotchController::endFileDrag() {}
void NotchController::refreshGeometry() {}
