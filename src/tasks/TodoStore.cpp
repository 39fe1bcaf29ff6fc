#include "TodoStore.h"

TodoStore::TodoStore(const QString &, QObject *parent) : QObject(parent) {}
