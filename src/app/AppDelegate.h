#pragma once

#include <QObject>
#include <memory>

class QSettings;
class Preferences;

// Builds every object of the program once, in a fixed order, and owns them for the whole run.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();

    Preferences &preferences() const { return *m_preferences; }

private:
    std::unique_ptr<QSettings> m_defaults;
    std::unique_ptr<Preferences> m_preferences;
};
