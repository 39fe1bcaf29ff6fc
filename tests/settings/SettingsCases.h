// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

// Preferences over a real file in a temporary folder, with the two sets stored beforehand.
struct StoredPreferences {
    // The declaration order matters. Members are destroyed in reverse, so the preferences go
    // first, then the QSettings, which still writes pending changes to its file, and the folder
    // last.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<Preferences> preferences;

    explicit StoredPreferences(std::optional<QStringList> modules = std::nullopt,
                               std::optional<QStringList> components = std::nullopt)
    {
        QJsonObject object;
        // An absent set leaves its key out of the file, while an empty list stores an empty array,
        // so a test can tell "never stored" from "stored as none".
        if (modules)
            object.insert(QStringLiteral("enabledModules"), QJsonArray::fromStringList(*modules));
        if (components)
            object.insert(QStringLiteral("enabledComponents"), QJsonArray::fromStringList(*components));
        QSaveFile file(path());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(object).toJson());
            // QSaveFile puts the file in place only on commit, and this has to happen before the
            // QSettings below is opened on the same path.
            file.commit();
        }
        defaults = std::make_unique<QSettings>(path(), Preferences::jsonFormat());
        preferences = std::make_unique<Preferences>(*defaults);
    }
    QString path() const { return dir.filePath(QStringLiteral("Pellori.json")); }
    Preferences &operator*() { return *preferences; }
    Preferences *operator->() { return preferences.get(); }
};

// The order counts: the settings page test expects its rows from top to bottom in this order, and
// compares lists of enabled names with it element by element.
inline const QStringList kAllModules{"tasks", "files", "music", "clipboard"};
inline const QStringList kAllComponents{"todos",      "focusTimer", "airdrop",         "shelf",
                                        "nowPlaying", "transport",  "clipboardHistory"};

// Clicks on the settings controls, each naming a mode (its switch) or a component (its checkbox),
// and what every control must show afterwards. Both settings surfaces run the same table.
inline void addNormalisationRows()
{
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QStringList>("components");
    // Clicks are made from left to right, and a repeated name is clicked again.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("shownModules");
    QTest::addColumn<QStringList>("shownComponents");

    // Music owns nowPlaying and transport. Neither is stored, so the one click has to add both, or
    // the mode would be on with nothing to show.
    QTest::newRow("music on with both its components off checks both")
        << QStringList{"tasks"} << QStringList{"todos", "focusTimer"} << QStringList{"music"}
        << QStringList{"tasks", "music"} << QStringList{"todos", "focusTimer", "nowPlaying", "transport"};
    QTest::newRow("music on with one component on leaves the other off")
        << QStringList{"tasks"} << QStringList{"todos", "transport"} << QStringList{"music"}
        << QStringList{"tasks", "music"} << QStringList{"todos", "transport"};
    QTest::newRow("both tasks components off with no other mode showable brings To-do list back")
        << QStringList{"tasks", "music"} << QStringList{"todos", "focusTimer"} << QStringList{"focusTimer", "todos"}
        << QStringList{"tasks", "music"} << QStringList{"todos"};
    // The same two clicks as in the row above, but shelf still gives files something to show, so
    // nothing is brought back.
    QTest::newRow("both tasks components off while files can show stay off, the switch stays on")
        << QStringList{"tasks", "files"} << QStringList{"todos", "focusTimer", "shelf"}
        << QStringList{"focusTimer", "todos"} << QStringList{"tasks", "files"} << QStringList{"shelf"};
    QTest::newRow("switching off the only showable mode leaves its switch on")
        << QStringList{"tasks"} << kAllComponents << QStringList{"tasks"} << QStringList{"tasks"} << kAllComponents;
    QTest::newRow("switching off clipboard when alone brings tasks with its To-do list")
        << QStringList{"clipboard"} << QStringList{"clipboardHistory"} << QStringList{"clipboard"}
        << QStringList{"tasks"} << QStringList{"todos", "clipboardHistory"};
    QTest::newRow("a mode switched off keeps its components")
        << kAllModules << kAllComponents << QStringList{"files"} << QStringList{"tasks", "music", "clipboard"}
        << kAllComponents;
    // Music is clicked twice. Only transport may come back, unlike the first row, where no music
    // component was stored and both were added.
    QTest::newRow("switching a mode off and on again restores its components")
        << kAllModules << QStringList{"todos", "transport"} << QStringList{"music", "music"} << kAllModules
        << QStringList{"todos", "transport"};
}
