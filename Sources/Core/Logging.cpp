/*
 * Defines the logging categories, whose dotted names let Qt's filter rules switch each area
 * separately.
 */
#include "Core/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "app.vimo.Vimo.app")
Q_LOGGING_CATEGORY(lcCapture, "app.vimo.Vimo.Capture")
Q_LOGGING_CATEGORY(lcOCR, "app.vimo.Vimo.OCR")
Q_LOGGING_CATEGORY(lcPaste, "app.vimo.Vimo.Paste")
Q_LOGGING_CATEGORY(lcStorage, "app.vimo.Vimo.Storage")
Q_LOGGING_CATEGORY(lcRetention, "app.vimo.Vimo.Retention")
