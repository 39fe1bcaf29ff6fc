#include "AppDelegate.h"

#include "model/Preferences.h"

#include <QSettings>

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , m_defaults(Preferences::standardDefaults())
    , m_preferences(std::make_unique<Preferences>(*m_defaults))
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {}
