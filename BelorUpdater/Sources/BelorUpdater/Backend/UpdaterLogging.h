#pragma once

#include <QLoggingCategory>

// The updater library's own category: it knows nothing of its host's names.
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)
