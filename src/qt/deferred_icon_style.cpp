#include "qt/deferred_icon_style.h"

#include <QIconEngine>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

namespace quorbit::qt {
namespace {

// An icon that asks the style for its images the first time it is drawn or
// measured.
class DeferredIconEngine final : public QIconEngine {
public:
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget)
        : style_(const_cast<QStyle*>(style)), icon_(icon), widget_(const_cast<QWidget*>(widget)) {
        if (option)
            option_ = *option;
        hasOption_ = option != nullptr;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Real().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Real().availableSizes(mode, state);
    }
    // Not null before it is read, or the button would hide its icon.
    bool isNull() override { return loaded_ && real_.isNull(); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    DeferredIconEngine(const DeferredIconEngine&) = default;

    const QIcon& Real() {
        if (!loaded_) {
            loaded_ = true;
            if (style_)
                real_ = style_->standardIcon(icon_, hasOption_ ? &option_ : nullptr, widget_);
        }
        return real_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap icon_;
    QStyleOption option_;
    bool hasOption_ = false;
    QPointer<QWidget> widget_;
    bool loaded_ = false;
    QIcon real_;
};

} // namespace

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredIconEngine(baseStyle(), icon, option, widget));
    return QProxyStyle::standardIcon(icon, option, widget);
}

} // namespace quorbit::qt
