// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test so views of the Pellori module can be loaded.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PelloriPlugin)
