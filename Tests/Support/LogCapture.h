/*
 * Collects log lines by category through Qt's process-wide message handler, so that tests can
 * check what was logged. The handler finds the living capture through a static pointer, and a
 * mutex guards the lines, since any thread may log.
 */
#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>

namespace vimo::test {

// The lines logged under the given categories while the capture lives, from any thread. One capture at a time.
class LogCapture {
public:
    explicit LogCapture(QStringList categories) : categories_(std::move(categories)) {
        current_ = this;
        // A Qt message handler is a plain function pointer, so the lambda cannot capture this and
        // goes through current_, which is therefore set first. Messages are not passed on to the
        // previous handler, so other categories stay silent meanwhile.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            LogCapture* self = current_.load();
            const QString category = QString::fromLatin1(context.category);
            if (!self || !self->categories_.contains(category))
                return;
            QMutexLocker locker(&self->mutex_);
            self->lines_.append({category, text});
        });
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines(const QString& category) const {
        QMutexLocker locker(&mutex_);
        QStringList out;
        for (const auto& [c, text] : lines_)
            if (c == category)
                out << text;
        return out;
    }

private:
    static inline std::atomic<LogCapture*> current_ = nullptr;
    QStringList categories_;
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QList<QPair<QString, QString>> lines_;
};

} // namespace vimo::test
