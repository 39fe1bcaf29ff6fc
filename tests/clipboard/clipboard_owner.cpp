// SPDX-License-Identifier: GPL-3.0-or-later
// Owns the CLIPBOARD selection until it is killed, the way a password manager or an editor would.
// Usage: clipboard_owner [--secret | --hint VALUE] [--format TYPE] [--repeat N] [--hang] TEXT
//   --secret       adds x-kde-passwordManagerHint = secret
//   --hint VALUE   adds x-kde-passwordManagerHint = VALUE, as some owners write it
//   --format TYPE  also offers the text under TYPE
//   --repeat N     offers TEXT N times over (texts too long for the command line)
//   --hang         stops serving when first asked: the whole process waits for a line on its
//                  standard input, as an owner that hangs would, and answers only after it
// After "ready" it prints "targets" for each list of formats it serves and "data TYPE" for each read,
// so a test can tell when another client has looked at the clipboard, and what it took.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

class AnnouncingMimeData : public QMimeData
{
public:
    mutable bool hang = false;

    QStringList formats() const override
    {
        QTextStream(stdout) << "targets" << Qt::endl;
        if (hang) {
            char line[64];
            // No line ever: hang until killed.
            if (!std::fgets(line, sizeof line, stdin))
                for (;;)
                    ::pause();
            hang = false;
        }
        return QMimeData::formats();
    }

protected:
    QVariant retrieveData(const QString &type, QMetaType metaType) const override
    {
        QTextStream(stdout) << "data " << type << Qt::endl;
        return QMimeData::retrieveData(type, metaType);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    QString text = args.takeLast();
    auto *mime = new AnnouncingMimeData;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--repeat") && i + 1 < args.size())
            text = text.repeated(args.at(++i).toInt());
    }
    mime->setText(text);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--hang"))
            mime->hang = true;
        else if (args.at(i) == QLatin1String("--secret"))
            mime->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        else if (args.at(i) == QLatin1String("--hint") && i + 1 < args.size())
            mime->setData(QStringLiteral("x-kde-passwordManagerHint"), args.at(++i).toUtf8());
        else if (args.at(i) == QLatin1String("--format") && i + 1 < args.size())
            mime->setData(args.at(++i), text.toUtf8());
        else if (args.at(i) == QLatin1String("--repeat"))
            ++i;
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
