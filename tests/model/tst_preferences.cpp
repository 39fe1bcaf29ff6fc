// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Preferences.h"
#include "model/Storage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Runs Preferences on real JSON settings files and checks both what it holds in memory and what
// reaches the disk. A Store puts the starting JSON in place and opens QSettings on it, Preferences
// is built on those settings, and onDisk() then parses the file apart from QSettings. Lists are
// sorted where only membership matters and compared as they are where the canonical order counts.
// The last test works on a bare folder and checks the clean-up done by openDefaults().
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// A value that is not an array gives an empty list, and an element that is not a string becomes an
// empty string, so a wrongly typed file fails the comparison instead of passing unseen.
QStringList strings(const QJsonValue &v)
{
    QStringList l;
    for (const auto &e : v.toArray())
        l << e.toString();
    return sorted(l);
}

const QStringList kAllModules{"tasks", "files", "music", "clipboard"};
const QStringList kAllComponents{"todos", "focusTimer", "airdrop", "shelf", "nowPlaying", "transport",
                                 "clipboardHistory"};

// One user-defaults file per case, so no cached copy of another case is seen.
class Store
{
public:
    // A null array, the default, leaves the file missing as on a first launch; any other content
    // is written first. The QFile closes at the end of its block, so the bytes are in the file
    // before QSettings opens it.
    explicit Store(const QByteArray &json = QByteArray())
    {
        m_path = m_dir.filePath("Pellori.json");
        if (!json.isNull()) {
            QFile f(m_path);
            f.open(QIODevice::WriteOnly);
            f.write(json);
        }
        settings = std::make_unique<QSettings>(m_path, Preferences::jsonFormat());
    }
    // Sees only what has been synced to the file, not what QSettings still holds in memory. A
    // missing file and broken JSON both give an empty object.
    QJsonObject onDisk() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    bool exists() const { return QFile::exists(m_path); }
    QString path() const { return m_path; }

    std::unique_ptr<QSettings> settings;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    // What construction makes of what is stored, and what it writes back.
    void construction_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("writtenKeys");

        QTest::newRow("first launch") << QByteArray() << kAllModules << kAllComponents << "tasks" << QStringList{};
        // With no mode left, tasks is switched on. The components are stored as well although the
        // full set is the default: the key was absent before and is present afterwards, so it
        // counts as written.
        QTest::newRow("empty mode list") << QByteArray(R"({"enabledModules": []})") << QStringList{"tasks"}
                                         << kAllComponents << "tasks"
                                         << QStringList{"enabledComponents", "enabledModules"};
        QTest::newRow("non-string component counts as absent")
            << QByteArray(R"({"enabledComponents": ["todos", "shelf", 3]})") << kAllModules << kAllComponents
            << "tasks" << QStringList{};
        QTest::newRow("non-array counts as absent") << QByteArray(R"({"enabledModules": "music"})") << kAllModules
                                                    << kAllComponents << "tasks" << QStringList{};
        // The list is reduced to tasks in memory only; the stored array keeps its duplicate and
        // its unknown name.
        QTest::newRow("duplicates and unknown names") << QByteArray(R"({"enabledModules": ["tasks","tasks","nope"]})")
                                                      << QStringList{"tasks"} << kAllComponents << "tasks"
                                                      << QStringList{};
        QTest::newRow("one-element array stays an array")
            << QByteArray(R"({"enabledModules": ["music"], "lastModule": "music"})") << QStringList{"music"}
            << kAllComponents << "music" << QStringList{};
        QTest::newRow("last mode without components moves")
            << QByteArray(R"({"enabledComponents": ["todos","shelf"], "lastModule": "music"})") << kAllModules
            << QStringList{"shelf", "todos"} << "tasks" << QStringList{"lastModule"};
        // An unknown name falls back to tasks. As tasks is configured here, nothing is written.
        QTest::newRow("title in place of the raw value") << QByteArray(R"({"lastModule": "Music"})") << kAllModules
                                                         << kAllComponents << "tasks" << QStringList{};
        // Here the fallback to tasks is not enabled, so the last mode becomes music, which comes
        // before clipboard in the canonical order, and this time the correction is stored.
        QTest::newRow("title, tasks not configured")
            << QByteArray(R"({"enabledModules": ["music","clipboard"], "lastModule": "Music"})")
            << QStringList{"clipboard", "music"} << kAllComponents << "music"
            << QStringList{"lastModule"};
        QTest::newRow("number as last mode") << QByteArray(R"({"lastModule": 2})") << kAllModules << kAllComponents
                                             << "tasks" << QStringList{};
    }

    void construction()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, modules);
        QFETCH(QStringList, components);
        QFETCH(QString, last);
        QFETCH(QStringList, writtenKeys);

        Store store(stored);
        // Must be read before Preferences is built, because its constructor may already write
        // corrections.
        const QJsonObject before = store.onDisk();
        Preferences prefs(*store.settings);

        QCOMPARE(sorted(prefs.enabledModuleNames()), sorted(modules));
        QCOMPARE(sorted(prefs.enabledComponentNames()), sorted(components));
        QCOMPARE(prefs.lastModuleName(), last);
        // The rule behind all rows: at least one mode is configured, and the last mode is one of
        // them.
        QVERIFY(!prefs.configuredModules().isEmpty());
        QVERIFY(prefs.configuredModules().contains(prefs.lastModule()));

        // A key counts as written when the file now holds the corrected value instead of the stored one.
        const QJsonObject after = store.onDisk();
        QStringList changed;
        // The keys are tried in this order, so the writtenKeys of a row must list them in the same
        // order. A key missing both before and after compares equal and does not count.
        for (const QString &key : {QStringLiteral("enabledComponents"), QStringLiteral("enabledModules"),
                                   QStringLiteral("lastModule")})
            if (after.value(key) != before.value(key))
                changed << key;
        QCOMPARE(changed, writtenKeys);
        // Only the row with null input starts without a file; in the others the file exists from
        // the beginning, so its existence would tell nothing.
        if (writtenKeys.isEmpty() && stored.isNull())
            QVERIFY2(!store.exists(), "first launch must write nothing");
        // Written lists are arrays of the raw values, also with one element.
        if (changed.contains("enabledModules")) {
            QVERIFY(after.value("enabledModules").isArray());
            QCOMPARE(strings(after.value("enabledModules")), sorted(prefs.enabledModuleNames()));
        }
        if (changed.contains("enabledComponents"))
            QCOMPARE(strings(after.value("enabledComponents")), sorted(prefs.enabledComponentNames()));
    }

    void switchingOffTheLastMode()
    {
        Store store(R"({"enabledModules": ["clipboard"], "lastModule": "clipboard"})");
        Preferences prefs(*store.settings);
        QCOMPARE(prefs.configuredModuleNames(), QStringList{"clipboard"});

        // Clipboard was the only mode, so switching it off would leave none. Tasks takes its place
        // and the last mode follows.
        prefs.setEnabled(NotchModule::clipboard, false);
        QCOMPARE(prefs.enabledModuleNames(), QStringList{"tasks"});
        QVERIFY(prefs.enabledComponents().contains(NotchComponent::todos));
        QCOMPARE(prefs.lastModuleName(), QString("tasks"));
        const QJsonObject disk = store.onDisk();
        QCOMPARE(strings(disk.value("enabledModules")), QStringList{"tasks"});
        QCOMPARE(disk.value("lastModule").toString(), QString("tasks"));
        QVERIFY(strings(disk.value("enabledComponents")).contains("todos"));
    }

    void switchingOffTheLastComponentOfTheOnlyMode()
    {
        Store store(R"({"enabledModules": ["clipboard"], "enabledComponents": ["clipboardHistory", "shelf"],
                        "lastModule": "clipboard"})");
        Preferences prefs(*store.settings);
        prefs.setEnabled(NotchComponent::clipboardHistory, false);
        QCOMPARE(prefs.enabledModuleNames(), (QStringList{"tasks", "clipboard"}));
        QCOMPARE(prefs.enabledComponentNames(), (QStringList{"todos", "shelf"}));
        QCOMPARE(prefs.configuredModuleNames(), QStringList{"tasks"});
        QCOMPARE(prefs.lastModuleName(), QString("tasks"));
    }

    void switchingOnAModeRestoresItsComponents_data()
    {
        QTest::addColumn<QByteArray>("components");
        QTest::addColumn<QStringList>("musicComponents");
        QTest::newRow("both off: both come back") << QByteArray(R"(["todos"])")
                                                  << QStringList{"nowPlaying", "transport"};
        // Components are restored only if the mode has none left. Transport is on already, so
        // nowPlaying stays off.
        QTest::newRow("one on: selection kept") << QByteArray(R"(["todos","transport"])") << QStringList{"transport"};
    }

    void switchingOnAModeRestoresItsComponents()
    {
        QFETCH(QByteArray, components);
        QFETCH(QStringList, musicComponents);
        Store store("{\"enabledModules\": [\"tasks\"], \"enabledComponents\": " + components + "}");
        Preferences prefs(*store.settings);
        prefs.setEnabled(NotchModule::music, true);
        QCOMPARE(prefs.componentsOf("music"), musicComponents);
        QCOMPARE(prefs.configuredModuleNames(), (QStringList{"tasks", "music"}));
    }

    void switchingOffAModeKeepsItsComponents()
    {
        Store store;
        Preferences prefs(*store.settings);
        // Leaves nowPlaying as the one component of music. If switching the mode off cleared it
        // too, switching on would find none and bring both back, and the comparison below would
        // fail.
        prefs.setEnabled(NotchComponent::transport, false);
        prefs.setEnabled(NotchModule::music, false);
        prefs.setEnabled(NotchModule::music, true);
        QCOMPARE(prefs.componentsOf("music"), QStringList{"nowPlaying"});
    }

    void assigningTheSameValueNotifiesAndWrites()
    {
        Store store;
        Preferences prefs(*store.settings);
        // The spies are created after construction, so they count only the two assignments below.
        QSignalSpy modules(&prefs, &Preferences::enabledModulesChanged);
        QSignalSpy last(&prefs, &Preferences::lastModuleChanged);
        // Equal values are not filtered out: each setter emits its signal once, and both keys
        // reach a file that the first launch had left missing.
        prefs.setEnabledModules(prefs.enabledModules());
        prefs.setLastModule(prefs.lastModule());
        QCOMPARE(modules.count(), 1);
        QCOMPARE(last.count(), 1);
        const QJsonObject disk = store.onDisk();
        QCOMPARE(strings(disk.value("enabledModules")), sorted(kAllModules));
        QCOMPARE(disk.value("lastModule").toString(), QString("tasks"));
    }

    // Opening selects the stored mode again and again; the file is not replaced each time.
    void aValueTheFileHoldsIsNotWrittenAgain()
    {
        Store store(R"({"lastModule": "music"})");
        // Replacing a file through a new one gives the path another inode number, while leaving it
        // alone keeps the number. A failed stat gives 0, which the check below rules out so that
        // two failures cannot pass as equal.
        const auto inode = [&] {
            struct stat info {};
            return ::stat(QFile::encodeName(store.path()).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t before = inode();
        QVERIFY(before != 0);
        Preferences prefs(*store.settings);
        prefs.setLastModule(NotchModule::music);
        // Covers both the construction and the assignment of the value that is already stored.
        QCOMPARE(inode(), before);
        prefs.setLastModule(NotchModule::files);
        const ino_t written = inode();
        // Without this the test could pass with a setter that never writes at all.
        QVERIFY(written != before);
        QCOMPARE(store.onDisk().value("lastModule").toString(), QString("files"));
        // Nor after a write of its own: QSettings takes each of them for a failure.
        prefs.setLastModule(NotchModule::files);
        QCOMPARE(inode(), written);
    }

    void changesSurviveARestart()
    {
        Store store;
        {
            // The block ends this object before the second one is built, as quitting would.
            // Nothing is synced by hand, so the setters and the destructor have to be enough.
            Preferences prefs(*store.settings);
            prefs.setEnabled(NotchModule::files, false);
            prefs.setEnabled(NotchComponent::focusTimer, false);
            prefs.setLastModule(NotchModule::music);
        }
        QSettings again(store.path(), Preferences::jsonFormat());
        Preferences prefs(again);
        // Switching files off takes it out of the list, and the others keep the canonical order.
        QCOMPARE(prefs.enabledModuleNames(), (QStringList{"tasks", "music", "clipboard"}));
        QCOMPARE(prefs.componentsOf("tasks"), QStringList{"todos"});
        QCOMPARE(prefs.lastModuleName(), QString("music"));
    }

    // Keys it does not know stay, and every character survives (a raw leading U+FEFF would not).
    void otherKeysAndEveryCharacterSurviveASave()
    {
        Store store(R"({"\ufeffnote": "\ufeffplain", "odd": "\ufeff\u0000\ud800x", "lastModule": "files"})");
        {
            Preferences prefs(*store.settings);
            prefs.setLastModule(NotchModule::music);
        }
        // As the next start reads it: QSettings goes through the keys of the object.
        const QString copy = store.path() + ".copy";
        // QSettings objects on the same path share their data within a process. A copy under
        // another name makes the next one parse the bytes from disk.
        QVERIFY(QFile::copy(store.path(), copy));
        QSettings reread(copy, Preferences::jsonFormat());
        const QString feff(QChar(0xFEFF));
        QCOMPARE(sorted(reread.allKeys()), sorted({feff + "note", "odd", "lastModule"}));
        QCOMPARE(reread.value(feff + "note").toString(), feff + "plain");
        // Joined from single characters because a plain literal would end at the null character.
        // The lone surrogate U+D800 has no valid UTF-8 form, so it can survive only as an escape.
        QCOMPARE(reread.value("odd").toString(), feff + QChar(0) + QChar(0xD800) + "x");
        QCOMPARE(reread.value("lastModule").toString(), QString("music"));
    }

    // A sync killed midway leaves an empty copy named after the file and six characters; only
    // those go at the next start.
    void startRemovesEmptyCopiesOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Pellori.json");
        const auto make = [&](const char *name, const QByteArray &bytes) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The one file that meets every condition: the right base name, a suffix of six characters
        // and no content. Of the others, one holds two bytes, two have suffixes of five and seven
        // characters, and one belongs to another base name.
        make("Pellori.json.a1B2c3", {});
        make("Pellori.json.zZ9_-x", "{}");
        make("Pellori.json.abcde", {});
        make("Pellori.json.abcdefg", {});
        make("Other.json.a1B2c3", {});
        make("outside", {});
        // The suffix "linked" has six characters and the target is empty, so a size taken through
        // the link would be 0. The entry must stay because it is a link.
        QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("Pellori.json.linked")));
        Preferences::openDefaults(path);
        // The settings file itself is not in the list either: opening the defaults without setting
        // a value creates nothing.
        QCOMPARE(sorted(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)),
                 (QStringList{"Other.json.a1B2c3", "Pellori.json.abcde", "Pellori.json.abcdefg",
                              "Pellori.json.linked", "Pellori.json.zZ9_-x", "outside"}));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
