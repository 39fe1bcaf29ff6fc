// SPDX-License-Identifier: GPL-3.0-or-later
#include "DropSupport.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace DropSupport {

void loadURLs(const QList<QUrl> &items, std::function<void(QList<QUrl>)> completion)
{
    QList<QUrl> urls;
    for (const QUrl &item : items) {
        if (item.isValid() && !item.isEmpty())
            urls.append(item);
    }
    // Queued on the application object, so the completion runs on the main thread after the
    // caller has returned, whichever thread called.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [urls = std::move(urls), completion = std::move(completion)]() { completion(urls); },
        Qt::QueuedConnection);
}

} // namespace DropSupport
