// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QUrl>
#include <functional>

// Turns the items of a drop into URLs and hands them to the main thread in one piece.
namespace DropSupport {

// The items are the entries of the drop's text/uri-list. Returns at once; the completion runs
// later, exactly once, on the main thread, with the entries that make a URL (an empty list
// when none does, or when there are no items).
void loadURLs(const QList<QUrl> &items, std::function<void(QList<QUrl>)> completion);

} // namespace DropSupport
