// Owns the CLIPBOARD selection until it is killed, the way a password manager or an editor would.
// Usage: clipboard_owner [--secret | --hint VALUE] [--format TYPE] TEXT
//   --secret       adds x-kde-passwordManagerHint = secret
//   --hint VALUE   adds x-kde-passwordManagerHint = VALUE, as some owners write it
//   --format TYPE  also offers the text under TYPE
// After "ready" it prints "targets" for each list of formats it serves and "data TYPE" for each read,
// so a test can tell when another client has looked at the clipboard, and what it took.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextStream>

namespace {

class AnnouncingMimeData : public QMimeData
{
public:
    QStringList formats() const override
    {
        QTextStream(stdout) << "targets" << Qt::endl;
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
    const QString text = args.takeLast();
    auto *mime = new AnnouncingMimeData;
    mime->setText(text);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--secret"))
            mime->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        else if (args.at(i) == QLatin1String("--hint") && i + 1 < args.size())
            mime->setData(QStringLiteral("x-kde-passwordManagerHint"), args.at(++i).toUtf8());
        else if (args.at(i) == QLatin1String("--format") && i + 1 < args.size())
            mime->setData(args.at(++i), text.toUtf8());
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
