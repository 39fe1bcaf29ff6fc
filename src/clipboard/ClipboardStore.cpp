#include "ClipboardStore.h"

ClipboardStore::ClipboardStore(QObject *parent) : QObject(parent) {}
void ClipboardStore::start(double) { m_polling = true; }
void ClipboardStore::stop() { m_polling = false; }
