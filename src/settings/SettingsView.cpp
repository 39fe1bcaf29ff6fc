// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsView.h"

#include "model/Preferences.h"
#include "platform/LoginItem.h"
#include "ui/Symbols.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

constexpr int kSymbolFrame = 16; // the symbol sits centred in a frame this wide
constexpr int kLabelGap = 6;
constexpr QSize kTrack{30, 16};
constexpr int kTrackGap = 12;

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// Secondary text: the desktop's own dimmed text colour.
void makeSecondary(QLabel *label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
}

} // namespace

ModeSwitch::ModeSwitch(const QString &symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ModeSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    const int w = kSymbolFrame + kLabelGap + fm.horizontalAdvance(text()) + kTrackGap + kTrack.width() + 2;
    return {w, qMax(fm.height(), kTrack.height()) + 4};
}

void ModeSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor textColor = pal.color(group, QPalette::WindowText);
    const QRect r = rect();

    const int symbolSize = font().pixelSize() > 0 ? font().pixelSize() : QFontMetrics(font()).height();
    const QPixmap symbol = Symbols::pixmap(m_symbol, symbolSize, textColor, devicePixelRatioF());
    p.drawPixmap(QPoint((kSymbolFrame - symbolSize) / 2, (r.height() - symbolSize) / 2), symbol);

    const QRect textRect(kSymbolFrame + kLabelGap, 0, r.width() - kSymbolFrame - kLabelGap - kTrackGap - kTrack.width(),
                         r.height());
    p.setPen(textColor);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());

    const QRectF track(r.right() - kTrack.width() - 1, (r.height() - kTrack.height()) / 2.0, kTrack.width(),
                       kTrack.height());
    const qreal radius = track.height() / 2;
    p.setPen(QPen(pal.color(group, QPalette::Mid), 1));
    p.setBrush(isChecked() ? pal.color(group, QPalette::Highlight) : pal.color(group, QPalette::Button));
    p.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 4;
    const qreal knobX = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(isChecked() ? pal.color(group, QPalette::HighlightedText) : pal.color(group, QPalette::Base));
    p.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = track.toAlignedRect().adjusted(-2, -2, 2, 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

SettingsView::SettingsView(Preferences &preferences, LoginItem *loginItem, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_loginItem(loginItem)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(16);

    auto *heading = new QLabel(QStringLiteral("Modes"), this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(systemFont(13, QFont::DemiBold));
    outer->addWidget(heading);

    auto *modes = new QVBoxLayout;
    modes->setSpacing(12);
    for (NotchModule module : Notch::allModules()) {
        auto *section = new QVBoxLayout;
        section->setSpacing(5);

        auto *toggle = new ModeSwitch(Notch::symbol(module), Notch::title(module), this);
        toggle->setObjectName(QStringLiteral("modeSwitch.") + Notch::rawValue(module));
        toggle->setFont(systemFont(12, QFont::Medium));
        connect(toggle, &QAbstractButton::clicked, this, [this, module](bool on) {
            m_preferences.setEnabled(module, on);
            refresh();
        });
        section->addWidget(toggle);
        m_switches.insert(module, toggle);

        const QList<NotchComponent> components = Notch::components(module);
        if (components.size() >= 2) {
            auto *group = new QWidget(this);
            group->setObjectName(QStringLiteral("components.") + Notch::rawValue(module));
            auto *list = new QVBoxLayout(group);
            list->setContentsMargins(20, 0, 0, 0);
            list->setSpacing(3);
            for (NotchComponent component : components) {
                auto *check = new QCheckBox(Notch::title(component), group);
                check->setObjectName(QStringLiteral("componentCheck.") + Notch::rawValue(component));
                check->setFont(systemFont(11));
                connect(check, &QAbstractButton::clicked, this, [this, component](bool on) {
                    m_preferences.setEnabled(component, on);
                    refresh();
                });
                list->addWidget(check);
                m_checks.insert(component, check);
            }
            auto *opacity = new QGraphicsOpacityEffect(group);
            group->setGraphicsEffect(opacity);
            m_groupOpacity.insert(module, opacity);
            m_componentGroups.insert(module, group);
            section->addWidget(group);
        }
        modes->addLayout(section);
    }
    outer->addLayout(modes);

    auto *help = new QLabel(
        QStringLiteral("Hover the notch to open. Use the arrows, or Ctrl+\u2190 / Ctrl+\u2192, to cycle modes."), this);
    help->setObjectName(QStringLiteral("help"));
    help->setFont(systemFont(11));
    help->setWordWrap(true);
    makeSecondary(help);
    outer->addWidget(help);

    if (m_loginItem) {
        m_startAtLogin = new ModeSwitch(QStringLiteral("power"), QStringLiteral("Start Pellori at login"), this);
        m_startAtLogin->setObjectName(QStringLiteral("startAtLogin"));
        m_startAtLogin->setFont(systemFont(12, QFont::Medium));
        connect(m_startAtLogin, &QAbstractButton::clicked, this, [this](bool on) {
            m_loginItem->setEnabled(on);
            refresh();
        });
        outer->addWidget(m_startAtLogin);
    }

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    outer->addWidget(divider);

    auto *bottom = new QHBoxLayout;
    auto *version = new QLabel(QStringLiteral("Pellori ") + shortVersion(QStringLiteral(PELLORI_VERSION)), this);
    version->setObjectName(QStringLiteral("version"));
    version->setFont(systemFont(11));
    makeSecondary(version);
    bottom->addWidget(version, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    auto *quit = new QPushButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    bottom->addWidget(quit, 0, Qt::AlignVCenter);
    outer->addLayout(bottom);

    // Each assignment notifies, the ones normalisation makes included, so the last refresh shows
    // what the preferences settled on.
    connect(&m_preferences, &Preferences::enabledModulesChanged, this, &SettingsView::refresh);
    connect(&m_preferences, &Preferences::enabledComponentsChanged, this, &SettingsView::refresh);

    refresh();
}

QString SettingsView::shortVersion(const QString &compiledIn)
{
    return compiledIn.isEmpty() ? QStringLiteral("dev") : compiledIn;
}

QSize SettingsView::sizeHint() const
{
    return {kWidth, heightForWidth(kWidth)};
}

// The autostart entry may have changed in the desktop's own tool since the window was last shown.
void SettingsView::showEvent(QShowEvent *event)
{
    refresh();
    QWidget::showEvent(event);
}

void SettingsView::refresh()
{
    if (m_startAtLogin)
        m_startAtLogin->setChecked(m_loginItem->isEnabled());
    const ModuleSet modules = m_preferences.enabledModules();
    const ComponentSet components = m_preferences.enabledComponents();
    for (auto it = m_switches.begin(); it != m_switches.end(); ++it)
        it.value()->setChecked(modules.contains(it.key()));
    for (auto it = m_componentGroups.begin(); it != m_componentGroups.end(); ++it) {
        const bool on = modules.contains(it.key());
        it.value()->setEnabled(on);
        m_groupOpacity.value(it.key())->setOpacity(on ? 1.0 : 0.4);
    }
    for (auto it = m_checks.begin(); it != m_checks.end(); ++it)
        it.value()->setChecked(components.contains(it.key()));
}
