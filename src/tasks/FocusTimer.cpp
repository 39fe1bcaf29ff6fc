#include "FocusTimer.h"

FocusTimer::FocusTimer(QObject *parent) : QObject(parent) {}
