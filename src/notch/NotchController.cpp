// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotchController.h"

#include "clipboard/ClipboardStore.h"
#include "model/Preferences.h"
#include "music/MusicController.h"
#include "platform/Clock.h"
#include "platform/PanelHost.h"
#include "shelf/FileShelfStore.h"
#include "tasks/FocusTimer.h"
#include "tasks/TodoStore.h"

#include <QEasingCurve>
#include <QPointer>
#include <charconv>
#include <cstdio>

namespace {

// A spline curve starts at (0,0) by itself; the segment has to end at (1,1) for the motion to
// finish on its target.
QEasingCurve bezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

const QEasingCurve &openCurve()
{
    // Static because FrameAnimation keeps only a pointer to its curve, which has to outlive the
    // animation.
    static const QEasingCurve curve = bezier(QPointF(0.2, 0.9), QPointF(0.25, 1.0));
    return curve;
}

// The desktop's standard ease-in.
const QEasingCurve &closeCurve()
{
    static const QEasingCurve curve = bezier(QPointF(0.42, 0.0), QPointF(1.0, 1.0));
    return curve;
}

// The platform's rectangle test: minimum edges inside, maximum edges outside.
bool contains(const QRectF &r, QPointF p)
{
    // A rectangle at x 100 with width 50 holds 100 but not 150.
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

QRectF interpolate(const QRectF &from, const QRectF &to, double f)
{
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    return QRectF(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                  mix(from.height(), to.height()));
}

// Shortest text that reads back as the same double, always with a decimal point ("661.0").
void appendNumber(QByteArray &out, double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QByteArray text(buffer, int(result.ptr - buffer));
    if (!text.contains('.'))
        text += ".0";
    out += text;
}

} // namespace

// One move of the panel between two frames. The completion runs when the move finishes and also
// when it is stopped early, so it must be fit to run at either moment.
struct NotchController::FrameAnimation {
    QRectF from;
    QRectF to;
    double startedAt = 0;
    const QEasingCurve *curve = nullptr;
    std::unique_ptr<ClockTimer> ticks;
    std::unique_ptr<ClockTimer> end;
    std::function<void()> completion;
};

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
    , m_debug(qEnvironmentVariableIsSet("PELLORI_DEBUG"))
{
    // Set without select(), so nothing is written back to the preferences. The stored module may
    // no longer be configured; reactToModeSet() puts that right once start() has queued it.
    m_module = m_preferences.lastModule();
    connect(&m_preferences, &Preferences::configurationChanged, this, &NotchController::fileTrayAvailableChanged);
}

NotchController::~NotchController()
{
    if (m_moduleUnsaved)
        rememberModule();
    // The panel first, while the timers live: its pages' teardown can unpin the card, which looks
    // at the pointer again. reset() empties m_panel before the delete, so that look stops at once.
    m_panel.reset();
    for (EventMonitors::Token token : m_monitors)
        m_services.monitors.removeMonitor(token);
}

// ---- Start-up ---------------------------------------------------------------------------------

void NotchController::start()
{
    if (m_panel)
        return;
    auto screen = NotchGeometry::preferredScreen(m_services.screens);
    // Nothing has been set yet at this point, so a later call can try again; once the panel
    // exists, further calls do nothing.
    if (!screen)
        return;
    m_geometry.emplace(std::move(screen));

    const QRectF notch = m_geometry->notchRect();
    m_panel = m_services.panelHost.createPanel(
        notch, m_geometry->size, m_geometry->isRealNotch,
        ViewObjects{&m_store, &m_shelf, &m_music, &m_clipboard, &m_focusTimer, &m_preferences, this});
    m_panel->setIgnoresMouseEvents(false);
    m_panel->orderFront();

    // Delivered through the event loop, with one delivery of the current state, so the
    // first reaction runs after start() has returned.
    connect(&m_preferences, &Preferences::enabledModulesChanged, this, &NotchController::reactToModeSet,
            Qt::QueuedConnection);
    connect(&m_preferences, &Preferences::enabledComponentsChanged, this, &NotchController::reactToModeSet,
            Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &NotchController::reactToModeSet, Qt::QueuedConnection);

    installMonitors();

    if (m_debug) {
        QByteArray line("started notch=(");
        appendNumber(line, notch.x());
        line += ", ";
        appendNumber(line, notch.y());
        line += ", ";
        appendNumber(line, notch.width());
        line += ", ";
        appendNumber(line, notch.height());
        line += ") real=";
        line += m_geometry->isRealNotch ? "true" : "false";
        line += '\n';
        writeDebugLine(line);
    }
}

void NotchController::reactToModeSet()
{
    const QList<NotchModule> configured = m_preferences.configuredModules();
    // Polling follows the configured modules, not the one on show: contextualModule() has to know
    // of playing music while another module is up. Starting again while already polling does
    // nothing.
    if (configured.contains(NotchModule::music))
        m_music.startPolling(2.0);
    else
        m_music.stopPolling();
    if (configured.contains(NotchModule::clipboard))
        m_clipboard.start(1.0);
    else
        m_clipboard.stop();
    // With nothing configured the current module stays, as there is none to switch to.
    if (configured.contains(m_module) || configured.isEmpty())
        return;
    select(configured.first());
}

void NotchController::installMonitors()
{
    // The callbacks hold the controller weakly, so one that runs after its end finds null and does
    // nothing.
    QPointer<NotchController> weak(this);
    EventMonitors &monitors = m_services.monitors;
    // A missing token is skipped and the remaining monitors are still installed.
    auto keep = [this](std::optional<EventMonitors::Token> token) {
        if (token)
            m_monitors.push_back(*token);
    };
    keep(monitors.addGlobalMouseMovedMonitor([weak] {
        if (weak)
            weak->cursorMoved();
    }));
    keep(monitors.addLocalMouseMovedMonitor([weak] {
        if (weak)
            weak->cursorMoved();
    }));
    keep(monitors.addLocalKeyDownMonitor([weak](const KeyPress &key) { return weak && weak->handleKey(key); }));
    keep(monitors.addGlobalMouseDownMonitor([weak] {
        // The pin is not consulted here: a press closes a pinned card too, and close() takes the
        // pin off.
        if (weak && weak->m_isOpen)
            weak->close(true);
    }));
}

// Ctrl is the modifier of the open card's shortcuts.
bool NotchController::handleKey(const KeyPress &key)
{
    if (!m_isOpen)
        return false;
    const bool ctrl = key.modifiers.testFlag(Qt::ControlModifier);
    switch (key.key) {
    case Qt::Key_Right:
        if (!ctrl)
            return false;
        cycle(1);
        return true;
    case Qt::Key_Left:
        if (!ctrl)
            return false;
        cycle(-1);
        return true;
    case Qt::Key_Escape:
        close(true);
        return true;
    default:
        return false;
    }
}

// ---- Properties -------------------------------------------------------------------------------

QString NotchController::moduleName() const { return Notch::rawValue(m_module); }

// Every assignment notifies, also one that leaves the value as it was.
void NotchController::setOpen(bool value)
{
    m_isOpen = value;
    emit isOpenChanged();
}

void NotchController::setModule(NotchModule value)
{
    m_module = value;
    emit moduleChanged();
}

void NotchController::setShowingSettings(bool value)
{
    m_isShowingSettings = value;
    emit isShowingSettingsChanged();
}

void NotchController::setPinned(bool value)
{
    const bool released = m_isPinned && !value;
    storePinned(value);
    // Where the pointer went while pinned counts now: on Wayland nothing may move over the card
    // again (a drag out ends over another program's window).
    if (released && m_isOpen)
        cursorMoved();
}

void NotchController::storePinned(bool value)
{
    // A pinned card ignores the pointer leaving it: the line tells why a card stayed open.
    if (m_debug && value != m_isPinned)
        writeDebugLine(value ? "pinned\n" : "unpinned\n");
    m_isPinned = value;
    emit isPinnedChanged();
}

bool NotchController::isFileTrayAvailable() const
{
    return m_preferences.configuredModules().contains(NotchModule::files);
}

// ---- Modes ------------------------------------------------------------------------------------

void NotchController::select(NotchModule module)
{
    if (!m_preferences.configuredModules().contains(module))
        return;
    // Shown first, then remembered: contextualModule() comes back to this module at a later
    // opening when neither a file drag nor playing music decides.
    setModule(module);
    m_preferences.setLastModule(module);
}

void NotchController::select(const QString &module)
{
    if (auto m = Notch::moduleFromRaw(module))
        select(*m);
}

void NotchController::cycle(int by)
{
    if (m_isShowingSettings)
        return;
    const QList<NotchModule> configured = m_preferences.configuredModules();
    const qsizetype n = configured.size();
    if (n < 2)
        return;
    // A current module that is not in the list gives -1 and counts as the first.
    const qsizetype i = std::max<qsizetype>(configured.indexOf(m_module), 0);
    // The remainder of a negative number is negative in C++, hence the added n: with 3 modules,
    // stepping -1 from index 0 gives -1, then 2, the last one.
    select(configured.at(((i + by) % n + n) % n));
}

// Picks the module to open with: a file drag beats playing music, which beats the last module
// used, then the first configured. With none configured it answers tasks, which select() then
// refuses, so the module stays as it was.
NotchModule NotchController::contextualModule() const
{
    const QList<NotchModule> configured = m_preferences.configuredModules();
    if (m_isDraggingFiles && configured.contains(NotchModule::files))
        return NotchModule::files;
    if (m_music.isPlaying() && configured.contains(NotchModule::music))
        return NotchModule::music;
    if (configured.contains(m_preferences.lastModule()))
        return m_preferences.lastModule();
    return configured.isEmpty() ? NotchModule::tasks : configured.first();
}

void NotchController::toggleSettings() { setShowingSettings(!m_isShowingSettings); }

// ---- Hover ------------------------------------------------------------------------------------

// Runs for every pointer movement on the desktop: reads, one rectangle test, and scheduling.
void NotchController::cursorMoved()
{
    if (!m_geometry || !m_panel)
        return;
    const QPointF location = m_services.monitors.mouseLocation();
    if (!m_isOpen) {
        // A hand holding a button is dragging: a file drag opens the card through the drop
        // target, and its source keeps going undisturbed by a card opening under it.
        if (contains(m_geometry->notchRect(), location) && !m_services.monitors.isMouseButtonDown())
            scheduleOpen();
        else
            cancelOpen();
        return;
    }
    const QRectF grown = m_panel->frame().adjusted(-pointerSlack, -pointerSlack, pointerSlack, pointerSlack);
    if (contains(grown, location) || m_isPinned)
        cancelClose();
    else
        scheduleClose();
}

void NotchController::scheduleOpen()
{
    // Further movement inside the notch does not restart the delay: it counts from the first
    // entry.
    if (m_isOpen || m_pendingOpen)
        return;
    cancelClose();
    m_pendingOpen = true;
    QPointer<NotchController> weak(this);
    m_openWork = m_services.clock.singleShot(openDelay, [weak] {
        if (!weak)
            return;
        // The flag tells whether an opening is due, not m_openWork, which keeps the spent timer
        // until it is cancelled or replaced.
        weak->m_pendingOpen = false;
        weak->open();
    });
}

void NotchController::scheduleClose()
{
    cancelOpen();
    if (!m_isOpen || m_pendingClose)
        return;
    m_pendingClose = true;
    QPointer<NotchController> weak(this);
    m_closeWork = m_services.clock.singleShot(closeDelay, [weak] {
        if (!weak)
            return;
        weak->m_pendingClose = false;
        // Asked again on firing, because beginFileDrag() can pin the card during the delay without
        // cancelling the timer.
        if (!weak->m_isPinned)
            weak->close(true);
    });
}

void NotchController::cancelOpen()
{
    if (m_openWork)
        m_openWork->cancel();
    m_openWork.reset();
    m_pendingOpen = false;
}

void NotchController::cancelClose()
{
    if (m_closeWork)
        m_closeWork->cancel();
    m_closeWork.reset();
    m_pendingClose = false;
}

// ---- Opening and closing ----------------------------------------------------------------------

void NotchController::open()
{
    if (m_isOpen || !m_panel)
        return;
    setShowingSettings(false);
    const NotchModule module = contextualModule();
    const bool shown = m_preferences.configuredModules().contains(module);
    if (shown)
        setModule(module);
    setOpen(true);
    if (m_debug)
        writeDebugLine("open module=" + moduleName().toUtf8() + '\n');
    applyOpenFrame(true);
    m_panel->makeKeyAndOrderFront();
    // Storing a mode that changed is a synced file write, milliseconds on the main thread: it
    // waits for the open's frames instead of holding them up.
    if (shown) {
        m_moduleUnsaved = true;
        QPointer<NotchController> weak(this);
        m_rememberWork = m_services.clock.singleShot(animationDuration, [weak] {
            if (weak && weak->m_moduleUnsaved)
                weak->rememberModule();
        });
    }
}

void NotchController::rememberModule()
{
    m_moduleUnsaved = false;
    if (m_preferences.configuredModules().contains(m_module))
        m_preferences.setLastModule(m_module);
}

void NotchController::applyOpenFrame(bool animated)
{
    if (!m_panel || !m_geometry)
        return;
    const QRectF frame = m_geometry->openFrame();
    if (animated) {
        animateFrame(frame, openCurve(), {});
        return;
    }
    // Stopping a collapse runs its completion, which puts the panel back at the notch. The open
    // frame therefore has to be set after it, or it would be overwritten.
    stopAnimation();
    m_panel->setFrame(frame, true);
}

void NotchController::close(bool animated)
{
    if (!m_panel || !m_geometry)
        return;
    cancelOpen();
    cancelClose();
    storePinned(false);
    m_isDraggingFiles = false;
    setOpen(false);

    // Captured now: the snap back uses this screen and size even if the geometry changes meanwhile.
    PanelWindow *panel = m_panel.get();
    const NotchGeometry geometry = *m_geometry;
    auto relay = [panel, geometry] {
        panel->orderOut();
        panel->setFrame(geometry.notchRect(), false);
        panel->orderFront();
    };
    if (animated) {
        animateFrame(geometry.collapseFrame(), closeCurve(), relay);
        return;
    }
    stopAnimation();
    relay();
}

void NotchController::refreshGeometry()
{
    auto screen = NotchGeometry::preferredScreen(m_services.screens);
    if (!screen)
        return;
    m_geometry.emplace(std::move(screen));
    if (m_panel)
        m_panel->setNotch(m_geometry->size, m_geometry->isRealNotch);
    if (m_isOpen)
        applyOpenFrame(false);
    else
        close(false);
}

void NotchController::beginFileDrag()
{
    if (!isFileTrayAvailable())
        return;
    // Set before open(), whose contextualModule() would otherwise prefer playing music to the
    // files.
    m_isDraggingFiles = true;
    setPinned(true);
    select(NotchModule::files);
    if (!m_isOpen)
        open();
}

void NotchController::endFileDrag()
{
    m_isDraggingFiles = false;
    // Only lifts the pin. The card stays open until a later pointer movement outside it schedules
    // a close.
    setPinned(false);
}

// ---- Frame animation --------------------------------------------------------------------------

// Starts from wherever the panel is now; a running animation is replaced (its completion still runs).
void NotchController::animateFrame(const QRectF &target, const QEasingCurve &curve, std::function<void()> completion)
{
    // Has to come before the frame is read: stopping a collapse snaps the panel to the notch, and
    // the new move then starts from there.
    stopAnimation();
    auto animation = std::make_unique<FrameAnimation>();
    animation->from = m_panel->frame();
    animation->to = target;
    animation->startedAt = m_services.clock.now();
    animation->curve = &curve;
    animation->completion = std::move(completion);
    QPointer<NotchController> weak(this);
    animation->ticks = m_services.clock.repeating(animationFrameInterval, [weak] {
        if (weak)
            weak->stepAnimation();
    });
    // A second way to the finish, beside a tick that finds progress at 1, so the end does not hang
    // on the tick's timing. Whichever comes first ends the move.
    animation->end = m_services.clock.singleShot(animationDuration, [weak] {
        if (weak)
            weak->finishAnimation();
    });
    m_animation = std::move(animation);
}

void NotchController::stepAnimation()
{
    if (!m_animation)
        return;
    // Taken from the clock, not from a count of ticks: late ticks make the motion coarser but not
    // longer.
    const double progress = (m_services.clock.now() - m_animation->startedAt) / animationDuration;
    if (progress >= 1) {
        finishAnimation();
        return;
    }
    m_panel->setFrame(interpolate(m_animation->from, m_animation->to, m_animation->curve->valueForProgress(progress)),
                      true);
}

// The last frame is exactly the target.
void NotchController::finishAnimation()
{
    if (!m_animation)
        return;
    // Taken out of the member first, so a nested call finds no animation and returns, and the
    // completion cannot run twice.
    const std::unique_ptr<FrameAnimation> animation = std::move(m_animation);
    m_panel->setFrame(animation->to, true);
    // A close scheduled against a frame still growing must not stand if the pointer rests in
    // the slack of the frame the panel has now grown to: no motion would come to cancel it.
    if (m_isOpen && m_pendingClose)
        cursorMoved();
    if (animation->completion)
        animation->completion();
}

// Leaves the panel where it is.
void NotchController::stopAnimation()
{
    if (!m_animation)
        return;
    const std::unique_ptr<FrameAnimation> animation = std::move(m_animation);
    // Still run on an early stop, since after a collapse it is what returns the panel to the
    // notch.
    if (animation->completion)
        animation->completion();
}

void NotchController::writeDebugLine(const QByteArray &line) const
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
