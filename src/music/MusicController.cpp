#include "MusicController.h"

MusicController::MusicController(QObject *parent) : QObject(parent) {}
void MusicController::startPolling(double) { m_polling = true; }
void MusicController::stopPolling() { m_polling = false; }
