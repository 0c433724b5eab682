/*
 * Defines the logging category that the updater's messages are written under.
 */
#include "BelorUpdater/Backend/UpdaterLogging.h"

Q_LOGGING_CATEGORY(lcUpdater, "BelorUpdater")
