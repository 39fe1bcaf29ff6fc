// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/NotchModule.h"
#include "notch/NotchGeometry.h"
#include "platform/EventMonitors.h"

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class ClockTimer;
class QEasingCurve;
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

    static constexpr double openDelay = 0.1;
    static constexpr double closeDelay = 0.2;
    static constexpr double animationDuration = 0.22;
    static constexpr double animationFrameInterval = 1.0 / 60;
    // Slack around the open panel before leaving it counts.
    static constexpr double pointerSlack = 6;

    // The debug flag is read here, from PELLORI_DEBUG (present with any value, also empty).
    NotchController(TodoStore &store, FileShelfStore &shelf, MusicController &music, ClipboardStore &clipboard,
                    FocusTimer &focusTimer, Preferences &preferences, Services services,
                    QObject *parent = nullptr);
    // Removes every event monitor that start() installed.
    ~NotchController() override;

    // Measures the notch, creates the panel, follows the preferences and installs the monitors.
    // With no screen it installs nothing and the controller stays inert. Call once.
    void start();

    bool isOpen() const { return m_isOpen; }
    NotchModule module() const { return m_module; }
    QString moduleName() const;
    bool isShowingSettings() const { return m_isShowingSettings; }
    void setShowingSettings(bool value);
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool value);
    bool isFileTrayAvailable() const;
    bool isDraggingFiles() const { return m_isDraggingFiles; }

    void select(NotchModule module);
    Q_INVOKABLE void select(const QString &module);
    Q_INVOKABLE void cycle(int by);
    Q_INVOKABLE void close(bool animated = true);
    Q_INVOKABLE void toggleSettings();
    Q_INVOKABLE void beginFileDrag();
    Q_INVOKABLE void endFileDrag();
    // Re-measures after a change of the screens and re-lays the panel at once.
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
    struct FrameAnimation;

    void setOpen(bool value);
    void storePinned(bool value);
    void setModule(NotchModule value);

    void cursorMoved();
    void scheduleOpen();
    void scheduleClose();
    void cancelOpen();
    void cancelClose();
    void open();
    NotchModule contextualModule() const;
    void applyOpenFrame(bool animated);
    void reactToModeSet();
    void installMonitors();
    bool handleKey(const KeyPress &key);

    void animateFrame(const QRectF &target, const QEasingCurve &curve, std::function<void()> completion);
    void stepAnimation();
    void finishAnimation();
    void stopAnimation();
    void writeDebugLine(const QByteArray &line) const;
    void rememberModule();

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
    std::unique_ptr<ClockTimer> m_openWork;
    std::unique_ptr<ClockTimer> m_closeWork;
    // The mode an open showed, stored once its frames have run.
    std::unique_ptr<ClockTimer> m_rememberWork;
    bool m_moduleUnsaved = false;
    bool m_pendingOpen = false;
    bool m_pendingClose = false;
    bool m_isDraggingFiles = false;
    std::vector<EventMonitors::Token> m_monitors;
    std::unique_ptr<FrameAnimation> m_animation;
    const bool m_debug;
};
