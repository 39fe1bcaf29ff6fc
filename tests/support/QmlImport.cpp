// Linked into every test so views of the Pellori module can be loaded.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PelloriPlugin)
