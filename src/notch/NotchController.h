#pragma once

#include "model/NotchModule.h"
#include "notch/NotchGeometry.h"
#include "platform/EventMonitors.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class ClockTimer;
class Screens;
class PanelHost;
class PanelWindow;
class TodoStore;
class FileShelfStore;
class MusicController;
class ClipboardStore;
class FocusTimer;
class Preferences;

// The state machine behind the panel: when it opens and closes, which mode it shows,
// whether the settings page shows and whether it is pinned open.
class NotchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(QString module READ moduleName NOTIFY moduleChanged)
    Q_PROPERTY(bool isShowingSettings READ isShowingSettings WRITE setShowingSettings NOTIFY isShowingSettingsChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool isFileTrayAvailable READ isFileTrayAvailable NOTIFY fileTrayAvailableChanged)

public:
    // The desktop services the controller reaches through the platform port.
    struct Services {
        Clock &clock;
        Screens &screens;
        EventMonitors &monitors;
        PanelHost &panelHost;
    };

    NotchController(TodoStore &store, FileShelfStore &shelf, MusicController &music, ClipboardStore &clipboard,
                    FocusTimer &focusTimer, Preferences &preferences, Services services,
                    QObject *parent = nullptr);
    ~NotchController() override;

    void start();

    bool isOpen() const { return m_isOpen; }
    NotchModule module() const { return m_module; }
    QString moduleName() const;
    bool isShowingSettings() const { return m_isShowingSettings; }
    void setShowingSettings(bool value);
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool value);
    bool isFileTrayAvailable() const;

    void select(NotchModule module);
    Q_INVOKABLE void select(const QString &module);
    Q_INVOKABLE void cycle(int by);
    Q_INVOKABLE void close(bool animated = true);
    Q_INVOKABLE void toggleSettings();
    Q_INVOKABLE void beginFileDrag();
    Q_INVOKABLE void endFileDrag();
    void refreshGeometry();

    const std::optional<NotchGeometry> &geometry() const { return m_geometry; }
    PanelWindow *panel() const { return m_panel.get(); }

signals:
    void isOpenChanged();
    void moduleChanged();
    void isShowingSettingsChanged();
    void isPinnedChanged();
    void fileTrayAvailableChanged();

private:
    // (The panel work fills in the state machine.)
    bool m_isOpen = false;
    NotchModule m_module = NotchModule::tasks;
    bool m_isShowingSettings = false;
    bool m_isPinned = false;

    TodoStore &m_store;
    FileShelfStore &m_shelf;
    MusicController &m_music;
    ClipboardStore &m_clipboard;
    FocusTimer &m_focusTimer;
    Preferences &m_preferences;
    Services m_services;

    std::optional<NotchGeometry> m_geometry;
    std::unique_ptr<PanelWindow> m_panel;
};
