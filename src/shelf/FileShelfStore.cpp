#include "FileShelfStore.h"

FileShelfStore::FileShelfStore(const QString &, QObject *parent) : QObject(parent) {}
